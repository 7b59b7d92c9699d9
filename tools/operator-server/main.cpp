// quarlo-operator-server: a local stand-in for the operator's platform server and game site, for tests and
// for running the app on one machine.

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glib-unix.h>
#include <glib.h>

#include "DemoContent.h"
#include "FaultSwitches.h"
#include "OperatorServer.h"
#include "PurchaseDesk.h"
#include "RequestLog.h"
#include "RouteTable.h"

namespace {

// The settings of one run, with the defaults that hold when an option is not given. The lists are
// still raw text here; setUpFaults and setUpDesk read them.
struct Options {
    int portBase = 18080;
    std::string log = "-";
    std::vector<std::string> faults;
    bool maintenance = false;
    bool recoveryData = false;
    bool forceUpdate = false;
    std::string release = "demo";
    bool logFlag = false;
    std::string reportAnswers;
    std::string noticeAnswers;
};

// Reads the command line into Options, or prints GLib's message and returns nothing. Values are
// not checked here beyond their type; main and the set-up functions do that.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    // GLib stores newly allocated text in these pointers. One that stays null means the option was
    // not given, so the default must be kept.
    gchar* log = nullptr;
    gchar* release = nullptr;
    gchar** faults = nullptr;
    gchar* reportAnswers = nullptr;
    gchar* noticeAnswers = nullptr;
    // GLib writes a gboolean, which is an int, so the bool members of Options cannot be its
    // targets and are filled from these afterwards.
    gboolean maintenance = FALSE, recoveryData = FALSE, forceUpdate = FALSE, logFlag = FALSE;
    // The table holds addresses of the locals above, so they must live until parsing is done. The
    // row of nulls marks its end.
    GOptionEntry entries[] = {
        {"port-base", 0, 0, G_OPTION_ARG_INT, &options.portBase,
         "Platform server on port N, game site on N+1; 0 picks free ports (default 18080)", "N"},
        {"log", 0, 0, G_OPTION_ARG_FILENAME, &log, "Request log file, or - for standard error (default)",
         "FILE"},
        {"fault", 0, 0, G_OPTION_ARG_STRING_ARRAY, &faults,
         "Fault switch: refuse, hang, html, truncated, nonutf8 or json:{...} (repeatable)", "PATH=MODE"},
        {"maintenance", 0, 0, G_OPTION_ARG_NONE, &maintenance,
         "Answer the maintenance check with maintenance", nullptr},
        {"recovery-data", 0, 0, G_OPTION_ARG_NONE, &recoveryData, "Hold recovery data for every device",
         nullptr},
        {"force-update", 0, 0, G_OPTION_ARG_NONE, &forceUpdate, "Name a newer app version, forced", nullptr},
        {"release", 0, 0, G_OPTION_ARG_STRING, &release,
         "Release flags of the native answers: demo (default), all, review or none", "MODE"},
        {"log-flag", 0, 0, G_OPTION_ARG_NONE, &logFlag, "Ask the app for a problem report at its start",
         nullptr},
        {"report-answers", 0, 0, G_OPTION_ARG_STRING, &reportAnswers,
         "Answers of the next purchase reports: normal, status:N, result:N, empty, hang, refuse", "LIST"},
        {"notice-answers", 0, 0, G_OPTION_ARG_STRING, &noticeAnswers,
         "Answers of the next max-retry notices: normal, status:N, empty, hang, refuse", "LIST"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    GOptionContext* context = g_option_context_new("- local platform server and game site");
    g_option_context_add_main_entries(context, entries, nullptr);
    GError* error = nullptr;
    bool ok = g_option_context_parse(context, &argc, &argv, &error);
    g_option_context_free(context);
    if (!ok) {
        fprintf(stderr, "quarlo-operator-server: %s\n", error->message);
        g_error_free(error);
        return std::nullopt;
    }
    if (log)
        options.log = log;
    if (release)
        options.release = release;
    g_free(release);
    // The array is null when --fault was not given and otherwise ends in a null entry, so the loop
    // tests both.
    for (gchar** fault = faults; fault && *fault; ++fault)
        options.faults.emplace_back(*fault);
    options.reportAnswers = reportAnswers ? reportAnswers : "";
    options.noticeAnswers = noticeAnswers ? noticeAnswers : "";
    g_free(log);
    g_strfreev(faults);
    g_free(reportAnswers);
    g_free(noticeAnswers);
    options.maintenance = maintenance;
    options.recoveryData = recoveryData;
    options.forceUpdate = forceUpdate;
    options.logFlag = logFlag;
    return options;
}

// Applies the convenience switches first and then the --fault arguments in their order. It stops
// at the first one it cannot read, which ends the program.
bool setUpFaults(const Options& options, FaultSwitches& faults) {
    const std::pair<bool, const char*> presets[] = {
        {options.maintenance, "maintenance"},
        {options.recoveryData, "recovery-data"},
        {options.forceUpdate, "force-update"},
        {options.logFlag, "log-flag"},
    };
    for (const auto& [on, name] : presets) {
        if (on)
            faults.setPreset(name);
    }
    for (const std::string& argument : options.faults) {
        if (!faults.setFromArgument(argument)) {
            fprintf(stderr, "quarlo-operator-server: cannot read the fault switch '%s'\n", argument.c_str());
            return false;
        }
    }
    // The baseline is what a control reset returns to, so it may be marked only after the command
    // line's switches are in place.
    faults.markBaseline();
    return true;
}

// Both lists are handed over even when empty, so an empty list must be acceptable to setAnswers.
// The baseline follows last, as a reset brings the command line's answers back.
bool setUpDesk(const Options& options, PurchaseDesk& desk) {
    for (const auto& [kind, list] :
         {std::pair{"report", &options.reportAnswers}, std::pair{"notice", &options.noticeAnswers}}) {
        if (!desk.setAnswers(kind, *list)) {
            fprintf(stderr, "quarlo-operator-server: cannot read the %s answers '%s'\n", kind, list->c_str());
            return false;
        }
    }
    desk.markBaseline();
    return true;
}

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    // The source must stay installed, because main removes it by its id. Had it removed itself,
    // that later call would name a source that no longer exists.
    return G_SOURCE_CONTINUE;
}

}  // namespace

// Returns 2 for arguments it cannot use, 1 when the log or the ports cannot be opened, and 0 after
// a stop by signal. The objects that the route table and the server refer to are declared before
// them and so are destroyed after them.
int main(int argc, char** argv) {
    // A client that goes away mid-answer must not end the server.
    signal(SIGPIPE, SIG_IGN);
    auto options = parseOptions(argc, argv);
    FaultSwitches faults;
    PurchaseDesk desk;
    // The order of the tests matters: options may be dereferenced only once it is known to hold a
    // value.
    if (!options || !setUpFaults(*options, faults) || !setUpDesk(*options, desk))
        return 2;
    // The game site takes the port after this one, so 65534 is the highest base: 65534 + 1 =
    // 65535, the last valid port.
    if (options->portBase < 0 || options->portBase > 65534) {
        fprintf(stderr, "quarlo-operator-server: --port-base must lie between 0 and 65534\n");
        return 2;
    }
    auto log = RequestLog::open(options->log);
    if (!log) {
        fprintf(stderr, "quarlo-operator-server: cannot open the log '%s'\n", options->log.c_str());
        return 1;
    }
    DemoContent content(QUARLO_OPERATOR_CONTENT_DIR);
    auto release = DemoContent::parseRelease(options->release);
    if (!release) {
        fprintf(stderr, "quarlo-operator-server: --release must be demo, all, review or none\n");
        return 2;
    }
    content.setRelease(*release);
    // Marked after the command line's mode is set, so a control reset returns to that mode.
    content.markReleaseBaseline();
    RouteTable routes(content, desk);
    OperatorServer server(routes, faults, content, desk, *log);
    std::string error;
    // The cast cannot wrap, since negative values were turned away above.
    if (!server.listen(static_cast<unsigned>(options->portBase), error)) {
        fprintf(stderr, "quarlo-operator-server: %s\n", error.c_str());
        return 1;
    }
    // The signal handlers are in place before the first line goes out, since a test may stop the server
    // as soon as it has read that line.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    guint interrupt = g_unix_signal_add(SIGINT, quitLoop, loop);
    guint terminate = g_unix_signal_add(SIGTERM, quitLoop, loop);
    // The addresses are asked of the server after listen, as with --port-base 0 the real ports are
    // known only then.
    nlohmann::json urls = {{"platform", server.platformUrl()}, {"site", server.siteUrl()}};
    printf("%s\n", urls.dump().c_str());
    // Output to a pipe is buffered in full, so without the flush a parent process would wait for
    // this line while the loop runs.
    fflush(stdout);
    g_main_loop_run(loop);
    // The signal sources hold the bare loop pointer, so they go before the loop's last reference
    // is dropped.
    g_source_remove(interrupt);
    g_source_remove(terminate);
    server.stop();
    g_main_loop_unref(loop);
    return 0;
}
