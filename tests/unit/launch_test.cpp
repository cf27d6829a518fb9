// run against a stub `xdg-open` put first on PATH: what arguments it gets, what it inherits,
// that run does not wait for it, and that finished children are reaped. Also the argument
// vectors launch builds (launch itself is tested end to end in tests/launch/).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "io/launch.h"
#include "native_test_support.h"

namespace {

using native_test::call;
using native_test::raised_id;

// A descriptor the test holds open without close-on-exec; the child must not see it.
constexpr int PROBE_DESCRIPTOR = 57;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Processes whose parent is this one and that have ended but not been reaped.
int zombie_children() {
    int zombies = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid ...: the name may hold blanks, so read after the last ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && state == 'Z') ++zombies;
    }
    closedir(proc);
    return zombies;
}

class RunWithStub : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/daxel-run-test-XXXXXX";
        folder_ = mkdtemp(pattern);
        // The stub writes its arguments, one a line, then what it inherited, then pauses so
        // that the test can see run return before the stub ends.
        std::ofstream stub(folder_ + "/xdg-open");
        stub << "#!/bin/sh\n"
                "log=\"$STUB_FOLDER/log.$$\"\n"
                "printf '%s\\n' \"$@\" > \"$log.tmp\"\n"
                "if [ -e /proc/$$/fd/" << PROBE_DESCRIPTOR << " ]; then echo leaked >> \"$log.tmp\"; fi\n"
                "echo \"stdin $(readlink /proc/$$/fd/0)\" >> \"$log.tmp\"\n"
                "sleep \"${STUB_PAUSE:-0}\"\n"
                "mv \"$log.tmp\" \"$log\"\n";
        stub.close();
        chmod((folder_ + "/xdg-open").c_str(), 0755);
        old_path_ = std::getenv("PATH");
        setenv("PATH", (folder_ + ":" + old_path_).c_str(), 1);
        setenv("STUB_FOLDER", folder_.c_str(), 1);
        int probe = open("/dev/null", O_RDONLY);
        dup2(probe, PROBE_DESCRIPTOR);
        close(probe);
    }
    void TearDown() override {
        close(PROBE_DESCRIPTOR);
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("STUB_PAUSE");
        std::string command = "rm -rf '" + folder_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // The log of the one stub run so far, once it has finished.
    std::string only_log() {
        for (int i = 0; i < 500; ++i) {
            DIR* dir = opendir(folder_.c_str());
            std::string found;
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name.rfind("log.", 0) == 0 && name.find(".tmp") == std::string::npos)
                    found = name;
            }
            closedir(dir);
            if (!found.empty()) return read_file(folder_ + "/" + found);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(the stub left no log)";
    }

    std::string folder_;
    std::string old_path_;
};

TEST_F(RunWithStub, PassesTheExactTargetAsOneArgumentThroughNoShell) {
    std::string marker = folder_ + "/made-by-shell";
    std::string target = "a b; $(touch " + marker + ") `touch " + marker + "` \"q\" 'x'";
    Value result = call(native_run, {make_string(target)});
    EXPECT_EQ(result.type, TypeCode::None);
    EXPECT_EQ(only_log(), target + "\nstdin /dev/null\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell read the target";
}

TEST_F(RunWithStub, TargetsOfEachKindArriveAsTheirText) {
    struct Case {
        Value target;
        std::string expected;
    };
    Value moved = make_string("skip:https://example.test/x");
    moved.position = 5;
    Case cases[] = {
        {make_text_value(TypeCode::Url, "https://example.test/a?b=c&d"), "https://example.test/a?b=c&d"},
        {make_text_value(TypeCode::File, "dir/some file.txt"), "dir/some file.txt"},
        {make_text_value(TypeCode::File, "-dash.txt"), "./-dash.txt"},
        {moved, "https://example.test/x"},
        {make_integer(42), "42"},
        {make_string(std::string(3000, 'x')), std::string(3000, 'x')},  // never cut short
    };
    for (const Case& c : cases) {
        std::string command = "rm -f '" + folder_ + "'/log.*";
        ASSERT_EQ(std::system(command.c_str()), 0);
        call(native_run, {c.target});
        EXPECT_EQ(only_log(), c.expected + "\nstdin /dev/null\n");
    }
}

TEST_F(RunWithStub, RefusesWhatTheOpenerWouldReadAsAnOption) {
    EXPECT_EQ(raised_id(native_run, {make_string("--help")}), "invalid-arg");
    EXPECT_EQ(raised_id(native_run, {make_text_value(TypeCode::Url, "-x://y")}), "invalid-arg");
    EXPECT_EQ(raised_id(native_run, {make_string(std::string("a\0b", 3))}), "invalid-arg");
    EXPECT_EQ(call(native_run, {make_none()}).type, TypeCode::None);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DIR* dir = opendir(folder_.c_str());
    int entries = 0;
    while (readdir(dir)) ++entries;
    closedir(dir);
    EXPECT_EQ(entries, 3) << "the stub ran for a refused target";  // ".", ".." and the stub
}

TEST_F(RunWithStub, ReturnsWhileTheOpenerRuns) {
    setenv("STUB_PAUSE", "1", 1);
    auto start = std::chrono::steady_clock::now();
    call(native_run, {make_string("slow")});
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    EXPECT_EQ(only_log(), "slow\nstdin /dev/null\n");
}

TEST_F(RunWithStub, TwentyRunsLeaveNoZombie) {
    for (int i = 0; i < 20; ++i) call(native_run, {make_integer(i)});
    int logs = 0;
    for (int tries = 0; tries < 500 && logs < 20; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        logs = 0;
        DIR* dir = opendir(folder_.c_str());
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind("log.", 0) == 0 && name.find(".tmp") == std::string::npos) ++logs;
        }
        closedir(dir);
    }
    ASSERT_EQ(logs, 20);
    // The stubs have written their logs; give them a moment to end and be reaped.
    int zombies = 0;
    for (int tries = 0; tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        zombies = zombie_children();
        if (zombies == 0) break;
    }
    EXPECT_EQ(zombies, 0);
}

TEST(LaunchArguments, OptionScriptAndAsIsSplitting) {
    using Arguments = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* option;
        bool as_is;
        Arguments expected;
    };
    const Case cases[] = {
        {"test-script", nullptr, false, {"-s", "test-script"}},
        {"my script.dx", nullptr, false, {"-s", "my script.dx"}},
        {"", "-i", false, {"-i"}},
        {"", nullptr, false, {}},
        {"x.dx", "-u", false, {"-u", "-s", "x.dx"}},
        {"-q  script.dx\targ", nullptr, true, {"-s", "-q", "script.dx", "arg"}},
        {"\"my script.dx\" \"\" b", nullptr, true, {"-s", "my script.dx", "", "b"}},
        {"$(touch x) ;", nullptr, true, {"-s", "$(touch", "x)", ";"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launch_arguments(c.text, c.option, c.as_is), c.expected) << c.text;
}

}  // namespace
