/*
 * Publishes services through a running avahi-daemon and looks them up again with avahi-browse, so
 * the result is seen from outside the publisher. Registration is asynchronous: each test starts a
 * publisher, runs the event loop until the callback reports it registered, and only then browses.
 */
#include "platform/AvahiTestSupport.h"
#include "platform/ServicePublisher.h"
#include "platform/SystemTestSupport.h"

#include <unistd.h>

namespace {

const std::string type = "_ostrelpad._tcp";

// Filled by reference from the publisher's callbacks, so it must outlive the publisher. The tests
// declare it first, which destroys it last.
struct Recorded {
    std::vector<Platform::ServicePublisher::State> states;
    bool registered = false;
};

// Returns before the service is registered; the caller waits on into.registered.
std::unique_ptr<Platform::ServicePublisher> publish(const std::string& name, std::uint16_t port, Recorded& into) {
    auto publisher = Platform::makeAvahiPublisher();
    publisher->start(name, type, port,
                     {[&into](Platform::ServicePublisher::State s, const Platform::ServicePublisher::Error&) {
                          into.states.push_back(s);
                      },
                      [&into](bool added) { into.registered = added; }});
    return publisher;
}

class AvahiPublisherTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        OSTREL_REQUIRE_PEER(TestAvahi::running(), "avahi-daemon");
    }
    // The process id keeps the names of test runs on the same machine apart, which would otherwise
    // collide and be renamed.
    const std::string name = "Ostrel Test " + std::to_string(getpid());
};

TEST_F(AvahiPublisherTest, RegistersTheServiceAndWithdrawsItWhenDestroyed) {
    Recorded recorded;
    auto publisher = publish(name, 4242, recorded);
    ASSERT_TRUE(runUntil([&] { return recorded.registered; }));
    EXPECT_EQ(recorded.states, std::vector{Platform::ServicePublisher::State::ready});

    const auto found = TestAvahi::find(TestAvahi::browse(type), name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->port, 4242);

    publisher.reset();  // the daemon drops the entries of a client that left
    // Browses afresh on each poll, since the withdrawal reaches the daemon's answers some time
    // after the reset.
    EXPECT_TRUE(runUntil([&] { return !TestAvahi::find(TestAvahi::browse(type), name); }));
}

TEST_F(AvahiPublisherTest, TakesAvahisAlternativeNameOnACollision) {
    Recorded first;
    Recorded second;
    auto a = publish(name, 4243, first);
    // The first service must own the name before the second asks for it, or it would be open which
    // of them gets the " #2".
    ASSERT_TRUE(runUntil([&] { return first.registered; }));
    auto b = publish(name, 4244, second);
    ASSERT_TRUE(runUntil([&] { return second.registered; }));

    const auto services = TestAvahi::browse(type);
    const auto original = TestAvahi::find(services, name);
    const auto alternative = TestAvahi::find(services, name + " #2");
    ASSERT_TRUE(original && alternative);
    EXPECT_EQ(original->port, 4243);
    EXPECT_EQ(alternative->port, 4244);
}

}  // namespace
