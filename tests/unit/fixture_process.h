// Runs one of the tests' server programs (the same ones the `fixture:` directive of
// run_case.py starts) for a GoogleTest case: it prints NAME=value lines, then "ready";
// the values are kept (and SSL_CERT_FILE is put into the environment), and the program is
// terminated by its process id when the fixture goes away.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

class FixtureProcess {
public:
    // `program` is a path from the tests folder, such as "net_ftp/ftp_servers.py".
    explicit FixtureProcess(const std::string& program) {
        // The build names the tests folder (a path taken from __FILE__ may be relative).
        std::string path = std::string(DAXEL_TEST_SOURCE_DIR) + "/" + program;
        int channel[2];
        if (pipe(channel) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(channel[1], 1);
            close(channel[0]);
            close(channel[1]);
            execl("/usr/bin/python3", "python3", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(channel[1]);
        FILE* output = fdopen(channel[0], "r");
        char line[4096];
        while (output && fgets(line, sizeof line, output)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (text == "ready") {
                ready_ = true;
                break;
            }
            size_t equals = text.find('=');
            if (equals != std::string::npos) values_[text.substr(0, equals)] = text.substr(equals + 1);
        }
        if (output) fclose(output);
        if (values_.count("SSL_CERT_FILE")) setenv("SSL_CERT_FILE", values_["SSL_CERT_FILE"].c_str(), 1);
    }
    ~FixtureProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;

    bool ready() const { return ready_; }
    // The value the program printed for `name`; empty when it printed none.
    std::string value(const std::string& name) const {
        auto found = values_.find(name);
        return found == values_.end() ? std::string() : found->second;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::map<std::string, std::string> values_;
};
