// Threads and processes at once through libzorvik.so: in each of several
// processes, threads load, edit, query and serialize documents while other
// threads log, and every process logs to one file that rotates on the way.
// Afterwards every record is there once and whole, and every document came
// back from its container the same. Bounded in time, and meant for the
// ThreadSanitizer build as much as for the others.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "scratch_dir.h"
#include "zorvik/comlog.hpp"
#include "zorvik/zorvik.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kProcesses = 3;
constexpr int kDocumentThreads = 4;
constexpr int kLogThreads = 2;
constexpr int kDocumentRounds = 100;
constexpr int kLogRecords = 600;
// Small enough that the records of one run fill several files.
constexpr int kMaxLogFileSize = 32768;
constexpr char kWorkerVariable[] = "ZORVIK_STRESS_WORKER";
constexpr char kRoutingVariable[] = "TARSEL_QV_FLEETKIT_COMLIB_LOGGING";

// A record's text: lengths vary so that records end at every offset of a
// file; tabs and line feeds must come back through the plug-in's escapes.
std::string logMessage(int worker, int thread, int record) {
    std::string message =
        "stress w" + std::to_string(worker) + " t" + std::to_string(thread) + " r" +
        std::to_string(record) + " " +
        std::string(static_cast<size_t>(record % 97), static_cast<char>('a' + record % 26));
    if (record % 5 == 0) message += "\ttab\nline";
    return message;
}

// Application data with every byte value, NULs and the end marker inside.
Bytes appDataFor(int seed) {
    Bytes data;
    for (int i = 0; i < 300 + seed % 200; ++i) {
        data.push_back(static_cast<unsigned char>((i * 131 + seed) ^ (i >> 3)));
        if (i % 90 == 0) {
            for (char c : std::string("</cmd>")) data.push_back(static_cast<unsigned char>(c));
        }
    }
    return data;
}

// What the worker threads found wrong, reported by the worker's main thread.
class Failures {
public:
    void add(const std::string& what) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (list_.size() < 20) list_.push_back(what);
    }
    std::vector<std::string> list() {
        std::lock_guard<std::mutex> hold(mutex_);
        return list_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> list_;
};

Bytes containerOf(void* doc, unsigned int* code) {
    Bytes data(GetXMLandAppDataBin(doc, nullptr, 0, code));
    if (*code != 0) return {};
    GetXMLandAppDataBin(doc, data.data(), data.size(), code);
    return data;
}

Bytes appDataOf(void* doc) {
    unsigned int code = 99;
    Bytes data(GetAppData(doc, nullptr, 0, &code));
    GetAppData(doc, data.data(), data.size(), &code);
    return data;
}

std::string textOf(void* doc) {
    unsigned int code = 99;
    std::string text(GetXMLTextData(doc, nullptr, 0, &code) + 1, '\0');
    GetXMLTextData(doc, &text[0], text.size(), &code);
    text.pop_back();
    return text;
}

// One round: a container loaded, edited, queried, written, read back and
// written again, which must give the same bytes and the same data.
void documentRound(int worker, int thread, int round, Failures& failures) {
    const std::string where = "w" + std::to_string(worker) + " t" + std::to_string(thread) +
                              " round " + std::to_string(round) + ": ";
    const int seed = worker * 10007 + thread * 101 + round;
    const std::string xml = "<cmd><item id=\"" + std::to_string(seed) +
                            "\">text &amp; more</item><list><e n=\"1\"/><e n=\"2\"/></list></cmd>";
    Bytes container(xml.begin(), xml.end());
    const Bytes appData = appDataFor(seed);
    container.insert(container.end(), appData.begin(), appData.end());

    unsigned int code = 99;
    void* doc = CreateDocByBin(container.data(), container.size(), 1, &code);
    if (doc == nullptr || code != 0) return failures.add(where + "load failed");
    void* root = GetDocumentElement(doc, &code);
    void* added = CreateElementWithValue(root, "added", ("value " + std::to_string(seed)).c_str(),
                                         nullptr, 0, &code);
    if (added == nullptr || SetAttribute(root, "round", std::to_string(round).c_str()) != 0) {
        failures.add(where + "edit failed");
    }
    unsigned long found = 0;
    SelectNodes(doc, "/cmd/list/e", nullptr, 0, &found);
    std::vector<void*> nodes(found);
    if (found != 2 || SelectNodes(doc, "/cmd/list/e", nodes.data(), nodes.size(), &found) != 0) {
        failures.add(where + "query found " + std::to_string(found) + " nodes, not 2");
    }
    for (void* node : nodes) DeleteNode(node);

    const Bytes written = containerOf(doc, &code);
    void* again = code == 0 ? CreateDocByBin(written.data(), written.size(), 1, &code) : nullptr;
    if (again == nullptr) {
        failures.add(where + "the written container does not load");
    } else {
        if (containerOf(again, &code) != written) failures.add(where + "unequal round trip");
        if (appDataOf(again) != appData) failures.add(where + "application data changed");
        const std::string text = textOf(again);
        if (text.find("<added>value " + std::to_string(seed) + "</added>") == std::string::npos ||
            text.find("round=\"" + std::to_string(round) + "\"") == std::string::npos) {
            failures.add(where + "edits lost: " + text);
        }
        DeleteDoc(again);
    }
    // A refused load logs through the library, in between the other records.
    const std::string broken = "<cmd><open></cmd>";
    if (CreateDocByBin(reinterpret_cast<const unsigned char*>(broken.data()), broken.size(), 0,
                       &code) != nullptr) {
        failures.add(where + "a malformed document loaded");
    }
    DeleteNode(added);
    DeleteNode(root);
    DeleteDoc(doc);
}

std::vector<std::string> rotatedFiles(const std::string& path) {
    std::vector<std::string> files;
    if (std::filesystem::exists(path)) files.push_back(path);
    for (int i = 1; std::filesystem::exists(path + "." + std::to_string(i)); ++i) {
        files.push_back(path + "." + std::to_string(i));
    }
    return files;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void copyExecutable(const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary) << std::ifstream(from, std::ios::binary).rdbuf();
    chmod(to.c_str(), 0755);
}

// Starts the copy of this program as a worker; its process id.
pid_t startWorker(const std::string& program, int worker) {
    const pid_t child = fork();
    if (child != 0) return child;
    unsetenv(kRoutingVariable);  // the settings beside the copy decide
    setenv(kWorkerVariable, std::to_string(worker).c_str(), 1);
    execl(program.c_str(), program.c_str(), "--gtest_also_run_disabled_tests",
          "--gtest_filter=ConcurrencyStress.DISABLED_Worker", static_cast<char*>(nullptr));
    _exit(127);
}

TEST(ConcurrencyStress, ThreadsAndProcessesLoseNoRecordAndNoDocument) {
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path().empty());
    // The copy reads the settings beside it: one log file, small, kept in all
    // its rotations.
    ASSERT_TRUE(std::filesystem::create_directory(scratch.file("app")));
    const std::string program = scratch.file("app/stress_host");
    copyExecutable("/proc/self/exe", program);
    const std::string logPath = scratch.file("stress.log");
    std::ofstream(scratch.file("app/plinth.plist"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>logging</key><dict><key>level</key><string>d</string>"
        << "<key>path</key><string>" << logPath << "</string>"
        << "<key>maxsize</key><string>" << kMaxLogFileSize << "</string>"
        << "<key>rotation</key><string>100000</string></dict></dict></plist>\n";

    std::vector<pid_t> workers;
    for (int worker = 0; worker < kProcesses; ++worker) {
        const pid_t child = startWorker(program, worker);
        ASSERT_GT(child, 0);
        workers.push_back(child);
    }
    // Bounded: a worker that hangs is killed and fails the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    for (pid_t child : workers) {
        int status = -1;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                ADD_FAILURE() << "worker " << child << " did not finish in time";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker status " << status;
    }

    std::map<std::string, int> expected;
    for (int worker = 0; worker < kProcesses; ++worker) {
        for (int thread = 0; thread < kLogThreads; ++thread) {
            for (int record = 0; record < kLogRecords; ++record) {
                expected[logMessage(worker, thread, record)] = 0;
            }
        }
    }
    const std::vector<std::string> files = rotatedFiles(logPath);
    EXPECT_GT(files.size(), 3u) << "the log file never rotated";
    size_t libraryRecords = 0;
    for (const std::string& file : files) {
        std::istringstream lines(fileText(file));
        for (std::string line; std::getline(lines, line);) {
            LogRecord record;
            ASSERT_TRUE(parseLogRecord(line, &record))
                << "a torn record in " << file << ": " << line;
            EXPECT_FALSE(record.file.empty());
            EXPECT_GT(record.line, 0u);
            if (record.message.rfind("stress ", 0) != 0) {
                ++libraryRecords;
                continue;
            }
            const auto known = expected.find(record.message);
            ASSERT_NE(known, expected.end()) << "a torn record in " << file << ": " << line;
            ++known->second;
        }
    }
    for (const auto& [message, count] : expected) {
        EXPECT_EQ(count, 1) << (count == 0 ? "lost: " : "repeated: ") << message;
    }
    // Each refused load wrote its records too.
    EXPECT_GE(libraryRecords, static_cast<size_t>(kProcesses * kDocumentThreads * kDocumentRounds));
}

// One worker process, started by the test above through a copy of this program.
TEST(ConcurrencyStress, DISABLED_Worker) {
    const char* id = std::getenv(kWorkerVariable);
    if (id == nullptr) GTEST_SKIP() << "started by ThreadsAndProcessesLoseNoRecordAndNoDocument";
    const int worker = std::atoi(id);
    Failures failures;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kDocumentThreads; ++thread) {
        threads.emplace_back([worker, thread, &failures] {
            for (int round = 0; round < kDocumentRounds; ++round) {
                documentRound(worker, thread, round, failures);
            }
        });
    }
    for (int thread = 0; thread < kLogThreads; ++thread) {
        threads.emplace_back([worker, thread] {
            for (int record = 0; record < kLogRecords; ++record) {
                logging(__FILE__, __LINE__, 'e', static_cast<unsigned int>(record), "%s",
                        logMessage(worker, thread, record).c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& failure : failures.list()) ADD_FAILURE() << failure;
}

}  // namespace
