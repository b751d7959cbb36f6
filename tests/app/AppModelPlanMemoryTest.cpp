// What planning a large mappings file again and again leaves in the process,
// measured in a child process of its own (this program run again for this one
// test): the peak it adds and what stays resident once the plans are done.
// Under AddressSanitizer, the heap the program holds instead (see ChildPeakMemory.h).
#include "app/AppModelFixture.h"
#include "support/ChildPeakMemory.h"
#include "support/ResidentMemory.h"

#include <QProcess>

#include <sstream>

namespace {

using namespace AppModelTesting;

// Set in the child: the project to plan.
constexpr const char* childProject = "OSTREL_PLAN_MEMORY_PROJECT";
constexpr const char* figuresLine = "plan memory: ";

// From its making on: the peak the program adds and what it still holds, in bytes.
class Growth {
public:
#ifdef OSTREL_HEAP_HOOKS
    Growth() { TestSupport::HeapCount::start(); }
    std::int64_t peak() const { return TestSupport::HeapCount::peak; }
    std::int64_t left() const { return TestSupport::HeapCount::held; }
#else
    Growth() { TestSupport::ResidentMemory::resetPeak(); }
    std::int64_t peak() const { return TestSupport::ResidentMemory::peak() - before_; }
    std::int64_t left() const { return TestSupport::ResidentMemory::now() - before_; }

private:
    const std::int64_t before_ = TestSupport::ResidentMemory::now();
#endif
};

class AppModelPlanMemoryTest : public AppModelTest {
protected:
    // Ticks that one name and waits until its plan is published.
    void tickAndAwaitPlan(const std::string& device) {
        model->setDevices({device});
        for (int turn = 0; turn < 1000; ++turn) {
            runQueuedTasks();
            if (model->plan() && model->plan()->devices.size() == 1 && model->plan()->devices[0].name == device) return;
        }
        FAIL() << "no plan for " << device << ": " << model->planError().value_or("");
    }

    // In the child: ten plans, each for another ticked name; prints the peak
    // they added and what they left, in bytes.
    void planTenTimes(const fs::path& project) {
        soundSwitch->path = project.string();
        const Growth growth;
        start();
        for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(tickAndAwaitPlan(i % 2 == 0 ? "Pad A" : "Pad B"));
        std::cout << figuresLine << growth.peak() << " " << growth.left() << std::endl;
    }
};

// A mappings file of about 32 MiB: 200 devices of the user's own, and the two
// the test ticks with Ostrel Pad's mappings, so that no plan holds a new file.
TEST_F(AppModelPlanMemoryTest, TenPlansOfALargeFileAddAtMostThreeTimesItAndLeaveLittle) {
    if (const char* project = std::getenv(childProject)) {
        planTenTimes(project);
        return;
    }
    std::vector<MappingFile::Mapping> many;
    for (int copies = 0; copies < 10; ++copies) {
        const auto mappings = MappingInstaller::ostrelPadMappings();
        many.insert(many.end(), mappings.begin(), mappings.end());
    }
    std::vector<MappingFile::Device> devices{InstallerTesting::installed("Pad A"),
                                             InstallerTesting::installed("Pad B")};
    for (int i = 0; i < 200; ++i) devices.push_back(InstallerTesting::device("Controller " + std::to_string(i), many));
    const fs::path project = root() / "shows" / "Large";
    const fs::path file = project / "recordable" / InstallerTesting::kMappingsName;
    InstallerTesting::writeBytes(file, InstallerTesting::mappingsFile(devices).serialized());
    devices.clear();
    const auto size = static_cast<std::int64_t>(fs::file_size(file));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childProject, QString::fromStdString(project.string()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=AppModelPlanMemoryTest.TenPlansOfALargeFileAddAtMostThreeTimesItAndLeaveLittle"});
    ASSERT_TRUE(child.waitForFinished(-1));
    const std::string output = child.readAllStandardOutput().toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output;
    const auto at = output.find(figuresLine);
    ASSERT_NE(at, std::string::npos) << output;
    std::int64_t peak = -1, left = -1;
    std::istringstream(output.substr(at + std::string(figuresLine).size())) >> peak >> left;

    EXPECT_GT(size, std::int64_t{30} << 20);
    EXPECT_LE(peak, 3 * size) << "peak added " << (peak >> 20) << " MiB for a file of " << (size >> 20) << " MiB";
    EXPECT_LE(left, size / 4) << "left " << (left >> 20) << " MiB for a file of " << (size >> 20) << " MiB";
}

}  // namespace
