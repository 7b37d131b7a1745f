/*
 * Checks RecentMapFiles, the recent-files list: newest-first order, its cap of maxFiles, restoring
 * from its saved text, and dropping a file that has gone when it is checked.
 */
#include "app/device/RecentMapFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::TempFolder;

TEST (RecentMapFiles, NewestFirstWithoutRepeatsAndAtMostEight)
{
    TempFolder folder;
    RecentMapFiles recent;

    for (int i = 0; i < 10; ++i)
        recent.add (folder.get().getChildFile ("map" + juce::String (i) + ".travik"));

    // Re-adding map5 moves it to the front instead of adding a second entry. After ten adds the
    // list is map9 down to map2; now it is map5, map9, map8, map7, map6, map4, map3, map2.
    recent.add (folder.get().getChildFile ("map5.travik"));

    const auto& files = recent.getFiles();
    ASSERT_EQ (files.size(), RecentMapFiles::maxFiles);
    EXPECT_EQ (files[0].getFileName(), "map5.travik");
    EXPECT_EQ (files[1].getFileName(), "map9.travik");
    EXPECT_EQ (files.getLast().getFileName(), "map2.travik");

    RecentMapFiles restored;
    // The saved text gets a relative path, an empty line and a repeated entry appended, and the
    // restored list still equals the original, so all three are dropped.
    restored.restore (recent.toString() + "\nnot/absolute\n\n" + files[1].getFullPathName());
    EXPECT_EQ (restored.getFiles(), files);
}

TEST (RecentMapFiles, AFileThatHasGoneIsSaidSoAndTakenOff)
{
    TempFolder folder;
    const auto kept = folder.get().getChildFile ("kept.travik");
    const auto gone = folder.get().getChildFile ("gone.travik");
    ASSERT_TRUE (kept.replaceWithText ("<map/>"));

    RecentMapFiles recent;
    recent.add (kept);
    recent.add (gone);

    EXPECT_TRUE (recent.checkStillThere (kept).wasOk());

    const auto result = recent.checkStillThere (gone);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (gone.getFullPathName()));
    EXPECT_EQ (recent.getFiles(), juce::Array<juce::File> ({ kept }));
}
} // namespace
