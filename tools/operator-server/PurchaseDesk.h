#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The operator's bookkeeping of purchases: which charges were credited, how often each was reported, and
// the answers that tests script for the next purchase reports and max-retry notices.
class PurchaseDesk {
  public:
    // One scripted answer: the normal one, a chosen status or result, an empty body, no answer at all
    // (hang) or a closed connection (refuse).
    struct Answer {
        enum class Kind { Normal, Status, Result, Empty, Hang, Refuse };
        Kind kind = Kind::Normal;
        std::string value;
    };

    // The JSON object of a body "send_data=...": the purchase report's Base64 (with "_" for "+" and CR LF
    // line breaks), or the plain JSON text of the charge-start history and the problem report. None for
    // any other body.
    static std::optional<nlohmann::json> readSendData(const std::string& body);

    // "normal", "status:N", "result:N", "empty", "hang" and "refuse", separated by commas; none when an
    // item cannot be read.
    static std::optional<std::vector<Answer>> parseAnswers(const std::string& list);

    // Replaces the answers still queued for the purchase reports ("report") or the max-retry notices
    // ("notice"); false for another kind or a list that cannot be read.
    bool setAnswers(const std::string& kind, const std::string& list);
    // The next scripted answer of the kind, or the normal one when none is queued.
    Answer takeReportAnswer();
    Answer takeNoticeAnswer();
    // The answers given on the command line form the baseline that a reset returns to.
    void markBaseline();
    void reset();

    // Notes a report of the charge; true the first time the charge is credited, false when it already was.
    bool credit(const std::string& chargeId);
    void noteReport(const std::string& chargeId);
    // {"credited": [charge ids in order], "reports": {charge id: reports received}}
    nlohmann::json ledger() const;

  private:
    static Answer take(std::deque<Answer>& queue);

    std::deque<Answer> reportAnswers_;
    std::deque<Answer> noticeAnswers_;
    std::deque<Answer> reportBaseline_;
    std::deque<Answer> noticeBaseline_;
    std::vector<std::string> credited_;
    std::set<std::string> creditedSet_;
    std::map<std::string, int> reports_;
};
