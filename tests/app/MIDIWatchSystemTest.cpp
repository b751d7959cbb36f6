// The watcher against this machine's own ALSA sequencer.
#include "app/MIDIWatch.h"

#include "support/TestApplication.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(MIDIWatchOnThisMachine, StartsOrSaysWhyTheSequencerIsUnavailable) {
    testApp();

    MIDIWatch watch(MIDIWatch::Services::live());
    // Declared after the watcher but captured by reference, so the callback may run only while
    // this test body is still active.
    int changes = 0;
    watch.onChange = [&](const std::vector<MIDIWatch::Source>&) { ++changes; };
    watch.start();

    // The device node decides which half of the test applies, so the test passes on machines with
    // and without a sequencer.
    if (std::filesystem::exists("/dev/snd/seq")) {
        EXPECT_EQ(watch.error(), std::nullopt);
        EXPECT_NE(watch.client(), 0u);
        for (const MIDIWatch::Source& source : watch.sources()) {
            EXPECT_FALSE(source.matches("Ostrel Bridge")) << "our own client is left out";
        }
        return;
    }
    // No sequencer: no sources, and ALSA's reason in the sentence.
    EXPECT_EQ(watch.error(), "CoreMIDI unavailable (No such file or directory)");
    EXPECT_EQ(watch.client(), 0u);
    EXPECT_TRUE(watch.sources().empty());
    // A refresh and another start after the refusal must leave the error in place. The list stays
    // empty throughout, so onChange has nothing to report.
    watch.refresh();
    watch.start();
    EXPECT_EQ(watch.error(), "CoreMIDI unavailable (No such file or directory)");
    EXPECT_EQ(watch.client(), 0u);
    EXPECT_EQ(changes, 0);
}

}  // namespace
