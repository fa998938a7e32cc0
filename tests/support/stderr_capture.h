// Reads what a piece of a test writes to fd 2, to show that nothing is printed.
#ifndef ZORVIK_TEST_STDERR_CAPTURE_H
#define ZORVIK_TEST_STDERR_CAPTURE_H

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Everything written to fd 2 while it lives goes to a private file instead.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        char path[] = "/tmp/zorvik-stderr-XXXXXX";
        file_ = mkstemp(path);
        unlink(path);
        saved_ = dup(2);
        dup2(file_, 2);
    }
    ~StderrCapture() {
        restore();
        close(file_);
    }

    std::string text() {
        restore();
        std::string written;
        char chunk[4096];
        lseek(file_, 0, SEEK_SET);
        for (ssize_t got; (got = read(file_, chunk, sizeof chunk)) > 0;)
            written.append(chunk, static_cast<size_t>(got));
        return written;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    int file_ = -1;
    int saved_ = -1;
};

#endif
