#pragma once

#include <juce_core/juce_core.h>

/** The upload's share of the wizard's progress bar, as travik shows it. The
    wizard fills the bar's first 80 % with its earlier steps (connect, download)
    and lets the upload run over the last 20 %; on its own the command line has
    only the upload to show, so it runs that over the whole bar.
*/
namespace UploadProgress
{
constexpr double wizardUploadStart = 0.8;

/** 0 when the upload starts, 1 when it ends, for the wizard's progress value. */
inline double shareOfUpload (double wizardProgress)
{
    return juce::jlimit (0.0, 1.0, (wizardProgress - wizardUploadStart) / (1.0 - wizardUploadStart));
}
} // namespace UploadProgress
