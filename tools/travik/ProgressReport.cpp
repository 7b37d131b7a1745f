/*
 * Reports the firmware transfer's progress on standard error. On a terminal each change redraws
 * one line in place; elsewhere only changes of status are written, one line each. The observer
 * callbacks store `progress` and `status`, and `draw` builds the line with `makeLine` at the width
 * `standardErrorColumns` reports. It then pads the line with blanks to cover the one drawn before.
 * `finish` ends that line once the transfer is over.
 */
#include "tools/travik/ProgressReport.h"

#include "tools/travik/Session.h"
#include "tools/travik/UploadProgress.h"

#include <iostream>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/ioctl.h>
 #include <unistd.h>
#endif

ProgressReport::ProgressReport() : onTerminal (Travik::standardErrorIsTerminal())
{
}

void ProgressReport::setProgress (double wizardProgress)
{
    // Stored even off a terminal, where it is never printed: a log gets only the status lines.
    progress = UploadProgress::shareOfUpload (wizardProgress);

    if (onTerminal)
        draw();
}

void ProgressReport::setStatusText (const juce::String& text)
{
    // A repeated status is dropped, so a log or pipe gets one line per phase, not one per
    // callback.
    if (text == status)
        return;

    status = text;

    if (onTerminal)
        draw();
    else
        std::cerr << status << "\n";
}

void ProgressReport::finish() const
{
    // The newline is written only when a status has been drawn.
    if (onTerminal && status.isNotEmpty())
        std::cerr << "\n";
}

void ProgressReport::draw()
{
    // Asked at every redraw, so that a terminal made narrower meanwhile is
    // followed from the next line on.
    const auto columns = standardErrorColumns();
    auto line = makeLine (progress, status, columns);

    // Blanks over whatever a longer line before left, as far as the width allows.
    line = line.paddedRight (' ', juce::jmin (drawnLength, columns - 1));
    // Remembered so the next, possibly shorter, line can blank out the rest of this one.
    drawnLength = line.length();
    std::cerr << "\r" << line << std::flush;
}

juce::String ProgressReport::makeLine (double progress, const juce::String& status, int columns)
{
    // One column is kept free. Example: 80 columns, progress 0.5, a status of at most 16
    // characters: limit 79, text " 50% " plus 16 is 21 long, bar min(40, 79-21-3) = 40 with 20
    // filled, 64 characters in all.
    const auto limit = juce::jmax (1, columns - 1);
    const auto percent = juce::jlimit (0, 100, juce::roundToInt (progress * 100));
    const auto text = juce::String (percent).paddedLeft (' ', 3) + "% " + status.paddedRight (' ', statusWidth);

    // "[", the bar, "] ", then the text.
    const auto barWidth = juce::jmin (maxBarWidth, limit - text.length() - 3);

    // At 28 columns the bar would be 27-21-3 = 3 wide, under the minimum of 5, so only the text is
    // left, cut to 27.
    if (barWidth < minBarWidth)
        return text.substring (0, limit).trimEnd();

    const auto filled = juce::jlimit (0, barWidth, juce::roundToInt (progress * barWidth));
    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (" ", barWidth - filled) + "] "
           + text;
}

int ProgressReport::standardErrorColumns()
{
#if JUCE_WINDOWS
    CONSOLE_SCREEN_BUFFER_INFO info {};

    if (::GetConsoleScreenBufferInfo (::GetStdHandle (STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size {};

    if (::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif

    const auto columns = juce::SystemStats::getEnvironmentVariable ("COLUMNS", {}).trim();

    // At most four digits and above zero, so an oversized or garbled COLUMNS falls back to 80
    // instead of giving a huge or negative width.
    if (columns.length() <= 4 && columns.containsOnly ("0123456789") && columns.getIntValue() > 0)
        return columns.getIntValue();

    return 80;
}
