#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/StringDictionary.h"

class TavrineViewController;

// What the game screen's dispatcher does with the answer or the failure of the native requests of one
// code. Every step is optional; a code without a route, or a step left empty, does nothing beyond what
// the dispatcher does for every answer (the result, the release flags and the review flag).
struct NativeAnswerRoute {
    using Step = void (*)(TavrineViewController& screen);
    using AnswerStep = void (*)(TavrineViewController& screen, const StringDictionary& answer);

    // A parsed answer, after the dispatcher has taken its result and its flags.
    AnswerStep answered = nullptr;
    // An answer with an empty body, and a failed connection: where a request is sent again.
    Step retried = nullptr;
    // An answer that cannot be read (not UTF-8, or JSON whose top level is no object).
    Step unreadable = nullptr;
    // Set for a request whose every answer is taken unread: then no flag changes and the three steps
    // above are not used for its answers.
    Step takenUnread = nullptr;
    // Set for a request whose failure is taken here instead of by `retried`; the request then stays in
    // flight for what this step goes on with.
    Step failedInFlight = nullptr;
};

// The routes of all codes, one table for the program. Each concern of the screen registers the codes it
// answers from its own source file, with one Registration at namespace scope, so a new concern adds its
// codes without touching the dispatcher or the other concerns:
//
//     const NativeAnswerTable::Registration kAnswers{{"2", {.answered = ..., .retried = ...}}};
//
// The registering source must be one that the program links anyway (it defines operations of the screen
// that other code calls), since a static library adds an object file only for the symbols asked of it.
class NativeAnswerTable {
  public:
    NativeAnswerTable() = delete;

    // The routes hold while the registration lives: for the program at namespace scope, for a test in
    // its scope.
    class Registration {
      public:
        // A code that is registered already keeps its first route.
        Registration(std::initializer_list<std::pair<const char*, NativeAnswerRoute>> routes);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

      private:
        std::vector<std::string> codes_;
    };

    // The route of the code; none when no concern registered it.
    static const NativeAnswerRoute* routeFor(const std::string& code);
};
