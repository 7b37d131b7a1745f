#pragma once

#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <juce_core/juce_core.h>

/** The firmware transfer's progress on standard error: on a terminal, a bar
    redrawn over itself on one line that fits the terminal's width; elsewhere (a
    log, a pipe) one line per phase, without the carriage returns a bar needs.
*/
class ProgressReport final : public zorvane::TransferObserver
{
public:
    ProgressReport();

    void setProgress (double wizardProgress) override;
    void setStatusText (const juce::String& text) override;

    /** Ends the bar's line, so that what follows starts on a line of its own. */
    void finish() const;

    /** The bar's line for `progress` (0 to 1) and `status`, in fewer than
        `columns` characters (a character in the last column makes some
        terminals wrap): the bar shrinks to fit, and on a very narrow terminal
        only the percentage and the status are left, cut to fit.
    */
    static juce::String makeLine (double progress, const juce::String& status, int columns);

    /** The width of the terminal standard error writes to; COLUMNS when the
        terminal can't be asked, 80 when neither says.
    */
    static int standardErrorColumns();

    static constexpr int maxBarWidth = 40, minBarWidth = 5, statusWidth = 16;

private:
    void draw();

    const bool onTerminal;
    double progress = 0;
    juce::String status;
    int drawnLength = 0;
};
