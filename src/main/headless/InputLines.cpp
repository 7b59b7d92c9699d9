/*
 * Cuts the bytes of a file descriptor into lines as a GLib main context reports them readable, and
 * queues them for next(). The callback holds a plain pointer to the object, so the destructor
 * destroys the source.
 */
#include "main/headless/InputLines.h"

#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>

namespace headless {

InputLines::InputLines(int fd, GMainContext* context) : fd_(fd) {
    source_ = g_unix_fd_source_new(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
    g_source_set_callback(source_, G_SOURCE_FUNC(&InputLines::readable), this, nullptr);
    g_source_set_name(source_, "quarlo-headless input");
    g_source_attach(source_, context);
}

InputLines::~InputLines() {
    if (source_) {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
}

// An empty result means only that no line is queued now; more may follow until ended_ is set.
std::optional<InputLines::Line> InputLines::next() {
    if (lines_.empty())
        return std::nullopt;
    Line line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

gboolean InputLines::readable(gint, GIOCondition, gpointer self) {
    auto* lines = static_cast<InputLines*>(self);
    if (lines->readSome())
        return G_SOURCE_CONTINUE;
    lines->finish();
    // The source goes with the object; until then it is only kept from firing again.
    return G_SOURCE_REMOVE;
}

// False at the end of the input or on an error that leaves nothing more to read.
bool InputLines::readSome() {
    char chunk[4096];
    ssize_t count;
    do {
        count = ::read(fd_, chunk, sizeof chunk);
    } while (count < 0 && errno == EINTR);
    // Having no data at the moment keeps the source alive; other errors end the input.
    if (count < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    if (count == 0)
        return false;
    buffer_.append(chunk, static_cast<std::size_t>(count));
    split();
    return true;
}

void InputLines::split() {
    for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The rest of an overlong line is replaced by one empty, marked line.
        lines_.push_back(dropping_ ? Line{"", true} : Line{std::move(line), false});
        dropping_ = false;
    }
    // Only an unfinished line is left here, so dropping it loses no complete one.
    if (buffer_.size() > kMaxLineLength) {
        buffer_.clear();
        dropping_ = true;
    }
}

// A last line without a newline still counts.
void InputLines::finish() {
    if (dropping_)
        lines_.push_back({"", true});
    else if (!buffer_.empty())
        lines_.push_back({std::move(buffer_), false});
    buffer_.clear();
    dropping_ = false;
    ended_ = true;
}

}  // namespace headless
