// After every test the engine holds as many nodes as before it, so a test
// that leaves one behind fails, also where memcheck never runs. The check
// wraps the result printer, so that the verdict it prints counts it.
#include <gtest/gtest.h>

#include "live_node_count.h"

namespace {

using testing::TestEventListener;

// Stands in for the printer in the listener list and owns it. Each event must be handed on, or the
// printer would miss it; a null printer leaves the node check working without output.
class LiveNodeCheck : public TestEventListener {
public:
    explicit LiveNodeCheck(TestEventListener* printer) : printer_(printer) {}
    ~LiveNodeCheck() override { delete printer_; }
    LiveNodeCheck(const LiveNodeCheck&) = delete;
    LiveNodeCheck& operator=(const LiveNodeCheck&) = delete;

    void OnTestStart(const testing::TestInfo& test) override {
        // GoogleTest sends this event before it constructs the fixture, so nodes the fixture makes
        // are part of what the test must free.
        before_ = livenodes::liveNodes();
        if (printer_ != nullptr) printer_->OnTestStart(test);
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        // The fixture is already destroyed here, so nodes released by its destructor are not taken
        // for leaks.
        const long after = livenodes::liveNodes();
        // A negative count means that the engine's counter could not be read, and then nothing is
        // compared.
        if (before_ >= 0) {
            // Must come before the printer's OnTestEnd, which reads the test's result: with 5
            // nodes before and 7 after, the test is then printed as failed, not as OK.
            EXPECT_EQ(after, before_) << "engine nodes were left alive by this test";
        }
        if (printer_ != nullptr) printer_->OnTestEnd(test);
    }

    // Everything else goes to the printer as it is.
    void OnTestProgramStart(const testing::UnitTest& test) override {
        if (printer_ != nullptr) printer_->OnTestProgramStart(test);
    }
    void OnTestIterationStart(const testing::UnitTest& test, int iteration) override {
        if (printer_ != nullptr) printer_->OnTestIterationStart(test, iteration);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& test) override {
        if (printer_ != nullptr) printer_->OnEnvironmentsSetUpStart(test);
    }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& test) override {
        if (printer_ != nullptr) printer_->OnEnvironmentsSetUpEnd(test);
    }
    void OnTestSuiteStart(const testing::TestSuite& suite) override {
        if (printer_ != nullptr) printer_->OnTestSuiteStart(suite);
    }
    void OnTestDisabled(const testing::TestInfo& test) override {
        if (printer_ != nullptr) printer_->OnTestDisabled(test);
    }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        // The failure raised in OnTestEnd comes back through here on its way to the printer. An
        // assertion in this method would call it again without end.
        if (printer_ != nullptr) printer_->OnTestPartResult(result);
    }
    void OnTestSuiteEnd(const testing::TestSuite& suite) override {
        if (printer_ != nullptr) printer_->OnTestSuiteEnd(suite);
    }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& test) override {
        if (printer_ != nullptr) printer_->OnEnvironmentsTearDownStart(test);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& test) override {
        if (printer_ != nullptr) printer_->OnEnvironmentsTearDownEnd(test);
    }
    void OnTestIterationEnd(const testing::UnitTest& test, int iteration) override {
        // The printer writes its summary on this event, after the node checks of all tests, so
        // their failures are in its totals.
        if (printer_ != nullptr) printer_->OnTestIterationEnd(test, iteration);
    }
    void OnTestProgramEnd(const testing::UnitTest& test) override {
        if (printer_ != nullptr) printer_->OnTestProgramEnd(test);
    }

private:
    TestEventListener* printer_;
    // Negative until the first test starts, the same value that marks an unreadable count.
    long before_ = -1;
};

// Runs during static initialization, so linking this source is enough to install the check.
const bool installed = [] {
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    // Release takes the printer off the list without deleting it, so it gets each event once,
    // through the wrapper. Append then makes the list the wrapper's owner.
    listeners.Append(new LiveNodeCheck(listeners.Release(listeners.default_result_printer())));
    return true;
}();

}  // namespace
