#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Fakes/FakeLogSink.h"
#include "PlatformDesktop/XdgDocumentOpener.h"
#include "Support/BusService.h"
#include "Support/Process.h"
#include "Support/TemporaryFolder.h"

namespace nimbe {
namespace {

namespace fs = std::filesystem;

struct XdgDocumentOpenerTest : testing::Test {
    TemporaryFolder folder;
    FakeLogSink log;
    fs::path opened = folder.path / "opened"; // what the program in xdg-open's place was given
    std::vector<std::string> environment{
        "PATH=" + (folder.path / "bin").string() + ":/usr/bin:/bin", "OPENED=" + opened.string()};

    /// In place of `name`: writes down its arguments, its session and an environment variable.
    void install(const std::string& name, const std::string& then = "") {
        fs::create_directories(folder.path / "bin");
        std::ofstream(folder.path / "bin" / name)
            << "#!/bin/sh\nread -r _ _ _ _ _ session _ < /proc/$$/stat\n"
               "printf '%s|%s|%s|%s' \"$#\" \"$1\" \"${QT_TEST-none}\" \"$session\" > "
               "\"$OPENED.new\"\n"
               "mv \"$OPENED.new\" \"$OPENED\"\n" +
                   then + "\n";
        fs::permissions(folder.path / "bin" / name, fs::perms(0755));
    }
    /// Waits until it was called.
    [[nodiscard]] std::string takeOpened() const {
        for (int i = 0; i < 500 && !fs::exists(opened); ++i)
            (void)Process::run({"/bin/sleep", "0.02"}, "");
        std::ostringstream text;
        text << std::ifstream(opened).rdbuf();
        fs::remove(opened);
        return text.str();
    }
    static std::string field(const std::string& line, int number) {
        std::istringstream fields(line);
        std::string value;
        for (int i = 0; i <= number; ++i) std::getline(fields, value, '|');
        return value;
    }
};

/// A file manager, and what it was asked to show.
struct FileManager {
    std::promise<std::string> shown;
    BusService service{"org.freedesktop.FileManager1",
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
        [this](const auto&, GDBusMethodInvocation* call) {
            const char** uris = nullptr;
            const char* id = nullptr;
            g_variant_get(g_dbus_method_invocation_get_parameters(call), "(^a&s&s)", &uris, &id);
            shown.set_value(uris[0]);
            g_free(uris);
            g_dbus_method_invocation_return_value(call, nullptr);
        }};
    FileManager() { service.addObject("/org/freedesktop/FileManager1"); }
};

/// Ended or not, and nobody has waited for it.
bool isChild(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

} // namespace

TEST(XdgDocumentOpenerRules, onlyAddressesOfTheWebAndOfMail) {
    struct Case {
        const char* url;
        bool isAllowed;
        const char* origin;
    };
    const Case cases[] = {
        {"https://example.org/a?q=secret#x", true, "https://example.org"},
        {"HTTP://example.org", true, "http://example.org"},
        {"https://user:pass@example.org:8080?q", true, "https://example.org:8080"},
        {"mailto:somebody@example.org?body=x%20y", true, "mailto"},
        {"https://müller.example/ä", true, "https://müller.example"},
        {"https:example.org", false, ""},
        {"mailto:", false, ""},
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"x-man:ls", false, ""},
        {"/usr/bin/xterm", false, ""},
        {"--help", false, ""},
        {"", false, ""},
        {"https", false, ""},
        {" https://example.org", false, ""},
        {"https://example.org/a b", false, ""},
        {"https://example.org/\nx", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgDocumentOpener::isAllowed(c.url), c.isAllowed) << c.url;
        EXPECT_EQ(c.isAllowed ? XdgDocumentOpener::origin(c.url) : "", c.origin) << c.url;
    }
}

TEST_F(XdgDocumentOpenerTest, anAddressIsOneArgumentInASessionOfItsOwn) {
    install("xdg-open");
    const std::string url = "https://example.org/?a=$(touch${IFS}x)&b=`id`;'\"\\";
    XdgDocumentOpener opener(log, environment);
    opener.openURL(url);
    const auto line = takeOpened();
    EXPECT_EQ(line.substr(0, line.rfind('|')), "1|" + url + "|none");
    EXPECT_NE(field(line, 3), std::to_string(::getsid(0)));
    opener.openURL("file:///etc/passwd");
    opener.openURL("mailto:a@example.org");
    EXPECT_EQ(field(takeOpened(), 1), "mailto:a@example.org") << "the other one was not opened";
}

TEST_F(XdgDocumentOpenerTest, whatThisProgramSetForItselfIsNotPassedOn) {
    install("xdg-open");
    const std::string path = std::getenv("PATH");
    const auto program = "export PATH='" + (folder.path / "bin").string() + ":" + path +
                         "' OPENED='" + opened.string() + "' QT_TEST=users\nexec /proc/" +
                         std::to_string(::getpid()) +
                         "/exe --gtest_also_run_disabled_tests "
                         "--gtest_filter=XdgDocumentOpenerProcess.DISABLED_opens";
    const auto ran = Process::run({"/bin/sh", "-c", program}, "");
    EXPECT_EQ(ran.exitCode, 0) << ran.output;
    EXPECT_EQ(field(takeOpened(), 2), "users");
}

// The process that the test above starts.
TEST(XdgDocumentOpenerProcess, DISABLED_opens) {
    FakeLogSink log;
    ::setenv("QT_TEST", "ours", 1);
    XdgDocumentOpener opener(log);
    opener.openURL("https://example.org");
}

TEST_F(XdgDocumentOpenerTest, theRealXdgOpenReachesTheBrowser) {
    install("browser");
    environment.push_back("BROWSER=browser");
    environment.push_back("HOME=" + folder.path.string());
    XdgDocumentOpener opener(log, environment);
    opener.openURL("https://example.org/?q=1&r=ü");
    EXPECT_EQ(field(takeOpened(), 1), "https://example.org/?q=1&r=ü");
}

TEST_F(XdgDocumentOpenerTest, failuresAreLoggedWithoutTheQuestionAndLeaveNoZombie) {
    install("xdg-open", "exit 4");
    {
        std::optional<XdgDocumentOpener> opener(std::in_place, log, environment);
        opener->openURL("https://example.org/?q=secret");
        const pid_t child = std::stoi(field(takeOpened(), 3)); // leads its session
        for (int i = 0; i < 500 && isChild(child); ++i)
            (void)Process::run({"/bin/sleep", "0.02"}, "");
        EXPECT_FALSE(isChild(child));
    }
    EXPECT_TRUE(log.has(LogLevel::error, "no program took https://example.org, xdg-open ended "
                                         "with 4"))
        << log.all();
    {
        XdgDocumentOpener none(log, {"PATH=" + folder.path.string()});
        none.openURL("https://example.org/?q=secret");
    }
    EXPECT_TRUE(log.has(LogLevel::error, "xdg-open does not start")) << log.all();
    EXPECT_EQ(log.all().find("secret"), std::string::npos);
}

TEST_F(XdgDocumentOpenerTest, aProgramThatStaysHoldsNothingUp) {
    install("xdg-open", "exec sleep 60"); // as a browser that was not running does
    std::vector<pid_t> sessions;
    {
        XdgDocumentOpener opener(log, environment);
        for (const char* url : {"https://example.org", "https://example.org/2"}) {
            opener.openURL(url);
            const auto line = takeOpened();
            EXPECT_EQ(field(line, 1), url);
            sessions.push_back(std::stoi(field(line, 3)));
        }
    }
    for (const auto session : sessions) {
        ASSERT_GT(session, 1);
        EXPECT_EQ(::kill(session, SIGTERM), 0) << "it lives on";
        ::waitpid(session, nullptr, 0);
    }
}

TEST_F(XdgDocumentOpenerTest, aFileIsShownByTheFileManagerElseItsFolder) {
    install("xdg-open");
    const auto file = folder.path / "two words" / "100% ä.md";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    XdgDocumentOpener opener(log, environment);
    opener.reveal(file); // nobody has the name
    EXPECT_EQ(field(takeOpened(), 1), file.parent_path().string());

    FileManager manager;
    opener.reveal(file);
    const auto uri = manager.shown.get_future().get();
    EXPECT_EQ(uri, "file://" + folder.path.string() + "/two%20words/100%25%20%C3%A4.md");
}

TEST_F(XdgDocumentOpenerTest, aFileManagerThatHangsHoldsNothingUp) {
    install("xdg-open");
    std::promise<void> asked;
    BusService silent("org.freedesktop.FileManager1",
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
        [&](const auto&, GDBusMethodInvocation*) { asked.set_value(); });
    silent.addObject("/org/freedesktop/FileManager1");
    const auto begin = std::chrono::steady_clock::now();
    {
        XdgDocumentOpener opener(log, environment);
        opener.reveal(folder.path / "file");
        asked.get_future().get();
        opener.openURL("https://example.org");
        EXPECT_EQ(field(takeOpened(), 1), "https://example.org");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(opened)) << "opened as the program ended";
    EXPECT_FALSE(log.has(LogLevel::error, "")) << log.all();
}

} // namespace nimbe
