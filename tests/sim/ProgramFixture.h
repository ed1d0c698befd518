// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running the zelcalc-sim program as a user runs it: in a shell, with its own
// folder for the files it writes, and, for the signal tests, in the background.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder for one test's files (`Dir`), and another for the program's
// standard output and error, so that the first holds only what it writes.
class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string unique = std::to_string(::getpid()) + "-"
            + std::to_string(std::hash<std::string> {}(name + Suite()));
        dir_ = fs::temp_directory_path() / ("zelcalc-sim-test-" + unique);
        io_ = fs::temp_directory_path() / ("zelcalc-sim-test-io-" + unique);
        for (const fs::path& folder : {dir_, io_}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
    }
    void TearDown() override
    {
        // A program a failed test left running is stopped.
        for (const pid_t pid : started_) {
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        fs::remove_all(dir_);
        fs::remove_all(io_);
    }

    // Runs the program with `args` in a shell; `redirect` may send its
    // standard output elsewhere (">/dev/full", ">&-"), and is then not read.
    Result Run(const std::string& args, const std::string& redirect = "",
        const std::string& environment = "")
    {
        const fs::path err = io_ / "stderr.txt";
        const std::string command = environment + " '" + ZELCALC_SIM + "' " + args + " " + redirect
            + " 2>'" + err.string() + "'";
        Result result;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[65536];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.out.append(buffer, n);
        const int raw = pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.err = ReadFile(err);
        return result;
    }

    // Starts the program in the background, its standard output to `out`
    // (by default `Out()`) and its standard error to `Err()`; returns its
    // process id.
    pid_t Start(const std::vector<std::string>& args, const fs::path& out = {})
    {
        const fs::path output = out.empty() ? Out() : out;
        const pid_t pid = fork();
        if (pid == 0) {
            std::freopen(output.c_str(), "w", stdout);
            std::freopen(Err().c_str(), "w", stderr);
            std::vector<char*> argv {const_cast<char*>(ZELCALC_SIM)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(ZELCALC_SIM, argv.data());
            _exit(127);
        }
        started_.push_back(pid);
        return pid;
    }

    // A program started otherwise, to be stopped if the test fails.
    void Track(pid_t pid) { started_.push_back(pid); }

    // Waits until the program catches `signal` (it has installed its
    // handlers), then `settle` longer, so that its run is under way.
    static bool WaitUntilCatching(pid_t pid, int signal, std::chrono::milliseconds settle)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("SigCgt:", 0) == 0
                    && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0) {
                    std::this_thread::sleep_for(settle);
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The exit status, or the signal that killed it as 128 + N; std::nullopt
    // (the program is then killed) when it has not ended within `limit`.
    static std::optional<int> WaitForExit(pid_t pid, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid)
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }

    // Starts the program with `args` and kills it outright once `file` is
    // there; fails when the file has not come within `limit`, or the
    // program had ended by the time it came.
    ::testing::AssertionResult KilledOnceWritten(
        const std::vector<std::string>& args, const fs::path& file, std::chrono::seconds limit)
    {
        const pid_t pid = Start(args);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (waitpid(pid, nullptr, WNOHANG) != 0)
            return ::testing::AssertionFailure()
                << "the program ended before " << file.filename() << " was there";
        kill(pid, SIGKILL);
        WaitForExit(pid, std::chrono::seconds(30));
        if (!fs::exists(file))
            return ::testing::AssertionFailure()
                << "no " << file.filename() << " within " << limit.count() << " s";
        return ::testing::AssertionSuccess();
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir() const { return dir_; }
    fs::path Out() const { return io_ / "stdout.txt"; }
    fs::path Err() const { return io_ / "stderr.txt"; }
    std::string InDir(const std::string& name) const { return (dir_ / name).string(); }
    // `text` with every "DIR" replaced by the test's folder.
    std::string WithDir(std::string text) const
    {
        for (std::size_t at; (at = text.find("DIR")) != std::string::npos;)
            text.replace(at, 3, dir_.string());
        return text;
    }

private:
    static std::string Suite()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    }
    fs::path dir_;
    fs::path io_;
    std::vector<pid_t> started_;
};
