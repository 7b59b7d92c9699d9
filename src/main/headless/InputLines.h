#pragma once

#include <glib.h>

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace headless {

// Lines of a file descriptor (the driver's standard input), read by a source of the GLib loop so that the
// app keeps running while the driver waits for its next command.
class InputLines {
  public:
    // Longer lines are refused rather than kept growing: what is read of one is dropped up to its end.
    static constexpr std::size_t kMaxLineLength = 1 << 20;

    struct Line {
        std::string text;
        bool tooLong = false;
    };

    InputLines(int fd, GMainContext* context);
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // A complete line is waiting, or the input has ended.
    bool ready() const { return !lines_.empty() || ended_; }
    // The next line without its line end (also a last line the input ended without one); none when the
    // input has ended.
    std::optional<Line> next();

  private:
    static gboolean readable(gint fd, GIOCondition condition, gpointer self);
    bool readSome();
    void split();
    void finish();

    int fd_;
    GSource* source_ = nullptr;
    std::string buffer_;
    bool dropping_ = false;
    bool ended_ = false;
    std::deque<Line> lines_;
};

}  // namespace headless
