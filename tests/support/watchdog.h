// Runs work in a forked child under an alarm, so that a hang fails the test
// instead of stalling the suite.
#ifndef ZORVIK_TEST_WATCHDOG_H
#define ZORVIK_TEST_WATCHDOG_H

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// True when work returned true within the time and the child exited normally.
inline bool finishesWithin(unsigned seconds, const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(seconds);
        _exit(work() ? 0 : 1);
    }
    if (child < 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif
