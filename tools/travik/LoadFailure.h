#pragma once

#include <juce_core/juce_core.h>

/** Why a file could not be taken, for a message that names the cause where the
    editor's and the wizard's own texts ("Could not load mapping data", "Wrong
    file or cannot find this file!") do not.
*/
namespace LoadFailure
{
/** Why `file` can't be read at all: missing, a folder, a FIFO or device, not
    readable, empty; empty when it is a regular file that can be read. */
juce::String fileReason (const juce::File& file);

/** Why `file` is no map file: fileReason, too large, not UTF-8 or not XML. */
juce::String mapReason (const juce::File& file);

/** Why `file` is no firmware image: fileReason, a size the bootloader does not
    take, text rather than an image. */
juce::String imageReason (const juce::File& file);

/** `message` and `reason` together: "MESSAGE (the file REASON)"; `message` alone
    when there is no reason. */
juce::String explained (const juce::String& message, const juce::String& reason);

/** A failure of the program's file layer, whose text names `file` and the reason
    on its second line (FileFailure::compose), as one line: "MESSAGE (REASON)",
    the file's name left out, since the command names it already. */
juce::String oneLine (const juce::String& message, const juce::File& file);
} // namespace LoadFailure
