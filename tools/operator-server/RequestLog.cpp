#include "RequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include "PurchaseDesk.h"

namespace {

std::string isoTimeNow() {
    GDateTime* now = g_date_time_new_now_utc();
    gchar* text = g_date_time_format(now, "%Y-%m-%dT%H:%M:%S.%fZ");
    std::string result = text;
    g_free(text);
    g_date_time_unref(now);
    return result;
}

// A password typed into a form page is the one secret a request may carry that the tests never need to
// read back, so it is never written out.
std::string maskPasswords(const std::string& body) {
    std::string result;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        std::string item = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (item.rfind("password=", 0) == 0)
            item = "password=***";
        result += item;
        if (end == std::string::npos)
            break;
        result += '&';
        start = end + 1;
    }
    return result;
}

}  // namespace

std::unique_ptr<RequestLog> RequestLog::open(const std::string& target) {
    if (target == "-")
        return std::unique_ptr<RequestLog>(new RequestLog(stderr, false));
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<RequestLog>(new RequestLog(file, true));
}

RequestLog::~RequestLog() {
    if (owned_)
        fclose(file_);
}

nlohmann::json RequestLog::lineFor(const Request& request) {
    nlohmann::json line = {
        {"time", isoTimeNow()},
        {"server", request.server},
        {"method", request.method},
        {"path", request.query.empty() ? request.path : request.path + "?" + request.query},
        {"headers", request.headers},
        {"body", maskPasswords(request.body)},
    };
    // The purchase requests carry their values as JSON, the report's wrapped in Base64; the log shows it
    // read.
    if (auto sendData = PurchaseDesk::readSendData(request.body))
        line["sendData"] = *sendData;
    return line;
}

void RequestLog::write(const Request& request) {
    // Bodies that are not UTF-8 are logged with replacement characters rather than lost.
    std::string line = lineFor(request).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    fprintf(file_, "%s\n", line.c_str());
    fflush(file_);
}
