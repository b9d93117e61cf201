#pragma once
// Helpers of the platform tests: a temporary folder removed with its contents, small file
// writers and readers, and a child process that crashes and leaves its report behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/Crash.h"

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvanor-platform-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

// Writes the text, creating the parent folders.
inline void WriteTextFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct crashRun_t {
    std::vector<std::string> logs;
    std::vector<std::string> dumps;
    std::string log;  // the text of the first log
    std::string dump; // the text of the first dump
    int status = 0;
};

// Runs `crash` in a child process and collects the files it left in folder/crashes. The
// child installs the handlers first unless `crash` is to install them itself.
inline crashRun_t RunCrashingChild(const TempFolder& folder, const std::function<void()>& crash,
                                   bool installHandlers = true) {
    crashRun_t run;
    const pid_t child = fork();
    if (child == 0) {
        // Keep the child's report off the test output.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        Sys_SetCrashFolder((folder / "crashes").c_str());
        if (installHandlers) {
            Sys_InstallCrashHandlers();
        }
        crash();
        _exit(0); // the crash did not happen
    }
    waitpid(child, &run.status, 0);
    if (!std::filesystem::exists(folder / "crashes")) {
        return run;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder / "crashes")) {
        const std::string name = entry.path().filename().string();
        (entry.path().extension() == ".log" ? run.logs : run.dumps).push_back(name);
    }
    if (!run.logs.empty()) {
        run.log = ReadTextFile(folder / ("crashes/" + run.logs[0]));
    }
    if (!run.dumps.empty()) {
        run.dump = ReadTextFile(folder / ("crashes/" + run.dumps[0]));
    }
    return run;
}
