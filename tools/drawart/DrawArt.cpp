// Draws the three images the editor embeds (the background, the product wordmark
// and the maker's logo) and the program's icon, and writes them as PNGs (the icon
// in every size a desktop asks for, and as SVG) into the folder given on the
// command line. Everything is drawn with JUCE's own renderer so the artwork can be
// reproduced on any machine that builds the program.
//
// The geometry here is tied to the editor's layout: the panel matches the rounded
// rectangle the main view paints when the background is missing, the recessed
// plates sit behind the 5 x 10 grid of control buttons, and the wordmark and logo
// keep the sizes the view lays out and hit-tests against.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{

//==============================================================================
juce::Colour grey (int level, float alpha = 1.0f)
{
    return juce::Colour::greyLevel ((float) level / 255.0f).withAlpha (alpha);
}

// The fonts shipped with every Linux box we build on; JUCE falls back to its
// default sans-serif face if the family is missing.
juce::Font dejaVu (const juce::String& style, float height)
{
    return juce::Font ("DejaVu Sans", style, height);
}

/** The outline of a line of text, letter-spaced by `tracking` (a fraction of the height). */
juce::Path textPath (const juce::String& text, const juce::Font& font, float tracking = 0.0f)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font.withExtraKerningFactor (tracking), text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

/** Slants a path about its baseline (y == 0), as an italic would. */
juce::Path slanted (juce::Path path, float slant)
{
    path.applyTransform (juce::AffineTransform::shear (-slant, 0.0f));
    return path;
}

juce::Result writePng (const juce::Image& image, const juce::File& target)
{
    juce::TemporaryFile temp (target);

    {
        juce::FileOutputStream out (temp.getFile());

        if (out.failedToOpen())
            return juce::Result::fail ("Cannot write " + temp.getFile().getFullPathName());

        juce::PNGImageFormat png;

        if (! png.writeImageToStream (image, out))
            return juce::Result::fail ("Cannot encode " + target.getFileName());
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}

juce::Result writeText (const juce::String& text, const juce::File& target)
{
    juce::TemporaryFile temp (target);

    if (! temp.getFile().replaceWithText (text, false, false, "\n"))
        return juce::Result::fail ("Cannot write " + temp.getFile().getFullPathName());

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}

//==============================================================================
// The background, 1000 x 600 and opaque. The view shows its top 576 rows; the combo
// boxes and command buttons sit on the plain ground below the panel.
namespace Background
{
    constexpr int width = 1000, height = 600;

    // The panel's outer edge covers the pixels (13, 12) to (986, 465); the two-pixel
    // outline is stroked on its centre line, one pixel in from that edge.
    const juce::Rectangle<float> outlineCentre { 14.0f, 13.0f, 972.0f, 452.0f };
    constexpr float cornerRadius = 14.0f;

    // Control buttons in view coordinates: 60 x 36 at x = 60 + 85 c, y = 122 + 64 r.
    juce::Rectangle<float> buttonArea (int firstColumn, int lastColumn)
    {
        const auto left = 60 + 85 * firstColumn;
        const auto right = 60 + 85 * lastColumn + 60;
        return { (float) left, 122.0f, (float) (right - left), (float) (64 * 4 + 36) };
    }

    void drawRecessedPlate (juce::Graphics& g, juce::Rectangle<float> area)
    {
        constexpr float radius = 7.0f;

        g.setColour (grey (192));
        g.fillRoundedRectangle (area, radius);

        // Light from above: the rim of the recess is in shadow at the top and
        // catches the light at the bottom.
        juce::Path rim;
        rim.addRoundedRectangle (area.reduced (0.5f), radius);

        g.setGradientFill (juce::ColourGradient::vertical (grey (166), area.getY(), grey (216), area.getBottom()));
        g.strokePath (rim, juce::PathStrokeType (1.0f));
    }

    /** A status LED, off, with its legend underneath. */
    void drawIndicator (juce::Graphics& g, juce::Point<float> centre, const juce::String& legend)
    {
        const auto lens = juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre);

        g.setColour (grey (214));
        g.fillEllipse (lens.expanded (1.5f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a4a46), lens.getTopLeft(),
                                                 juce::Colour (0xff5a2b28), lens.getBottomRight(), false));
        g.fillEllipse (lens);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (2.5f, 2.0f).withCentre (lens.getCentre().translated (-1.2f, -1.4f)));

        g.setColour (grey (145));
        g.setFont (dejaVu ("Bold", 8.5f).withExtraKerningFactor (0.12f));
        g.drawText (legend, juce::Rectangle<float> (60.0f, 12.0f).withCentre (centre.translated (0.0f, 13.0f)),
                    juce::Justification::centred, false);
    }

    void drawScrew (juce::Graphics& g, juce::Point<float> centre)
    {
        const auto head = juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre);

        g.setGradientFill (juce::ColourGradient (grey (214), head.getTopLeft(),
                                                 grey (170), head.getBottomRight(), false));
        g.fillEllipse (head);
        g.setColour (grey (150));
        g.drawEllipse (head, 0.8f);

        juce::Path slot;
        slot.startNewSubPath (centre.translated (-2.6f, 2.6f));
        slot.lineTo (centre.translated (2.6f, -2.6f));
        g.setColour (grey (140));
        g.strokePath (slot, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Image draw()
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);

        g.fillAll (juce::Colour (0xffeeeeee));

        juce::Path panel;
        panel.addRoundedRectangle (outlineCentre, cornerRadius);
        g.setColour (grey (199));
        g.fillPath (panel);

        // A faint bevel just inside the outline gives the panel some thickness.
        juce::Path bevel;
        bevel.addRoundedRectangle (outlineCentre.reduced (1.5f), cornerRadius - 1.5f);
        g.setGradientFill (juce::ColourGradient::vertical (grey (214), outlineCentre.getY(),
                                                           grey (199, 0.0f), outlineCentre.getY() + 60.0f));
        g.strokePath (bevel, juce::PathStrokeType (1.0f));

        g.setColour (grey (178));
        g.strokePath (panel, juce::PathStrokeType (2.0f));

        // The header with the maker's logo and the product name, set off from the
        // control area by an engraved line.
        const auto engraveY = 88.0f;
        g.setColour (grey (181));
        g.fillRect (juce::Rectangle<float> (34.0f, engraveY, 932.0f, 1.0f));
        g.setColour (grey (211));
        g.fillRect (juce::Rectangle<float> (34.0f, engraveY + 1.0f, 932.0f, 1.0f));

        // Eight channel strips and the global section to their right.
        constexpr float margin = 12.0f;
        drawRecessedPlate (g, buttonArea (0, 7).expanded (margin));
        drawRecessedPlate (g, buttonArea (8, 9).expanded (margin));

        for (auto c : { 26.0f, 974.0f })
        {
            drawScrew (g, { c, 100.0f });
            drawScrew (g, { c, 440.0f });
        }

        // The status lights in the free strip right of the buttons.
        const auto lightsX = std::round ((buttonArea (8, 9).getRight() + margin + outlineCentre.getRight()) * 0.5f);
        drawIndicator (g, { lightsX, 134.0f }, "USB");
        drawIndicator (g, { lightsX, 174.0f }, "MIDI");

        // Printed legends at the foot of the panel.
        g.setColour (grey (150));
        g.setFont (dejaVu ("Bold", 10.0f).withExtraKerningFactor (0.18f));
        g.drawText ("CHANNEL", buttonArea (0, 7).withY (440.0f).withHeight (14.0f).toNearestInt(),
                    juce::Justification::centred, false);
        g.drawText ("GLOBAL", buttonArea (8, 9).withY (440.0f).withHeight (14.0f).toNearestInt(),
                    juce::Justification::centred, false);

        // The seam of the window frame along the very top.
        g.setColour (grey (85));
        g.fillRect (0, 0, width, 1);

        return image;
    }
} // namespace Background

//==============================================================================
// The product wordmark, 430 x 40 on a transparent ground, centred in its box.
namespace Wordmark
{
    constexpr int width = 430, height = 40;

    juce::Image draw()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);

        const auto ink = juce::Colour (0xff3c3c3c);
        const auto lightInk = juce::Colour (0xff6a6a6a);

        // Name: a bold, tightly set oblique with cap height about 24 px.
        auto name = slanted (textPath ("Dalvi V+", dejaVu ("Bold", 33.0f), -0.02f), 0.2f);

        // Tagline: small spaced capitals beside the name, after a thin rule.
        auto tagline = textPath ("DAW CONTROL SURFACE", dejaVu ("Book", 10.5f), 0.16f);

        const auto nameBounds = name.getBounds();
        const auto tagBounds = tagline.getBounds();
        constexpr float gap = 14.0f;
        const auto total = nameBounds.getWidth() + 2.0f * gap + 1.0f + tagBounds.getWidth();
        const auto left = std::floor (((float) width - total) * 0.5f);
        constexpr float baseline = 32.0f;

        name.applyTransform (juce::AffineTransform::translation (left - nameBounds.getX(), baseline));
        g.setColour (ink);
        g.fillPath (name);

        const auto ruleX = std::round (left + nameBounds.getWidth() + gap);
        g.setColour (lightInk.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (ruleX, 9.0f, 1.0f, 24.0f));

        tagline.applyTransform (juce::AffineTransform::translation (ruleX + 1.0f + gap - tagBounds.getX(), baseline - 7.0f));
        g.setColour (lightInk);
        g.fillPath (tagline);

        return image;
    }
} // namespace Wordmark

//==============================================================================
// The maker's logo, 156 x 50 on a transparent ground. The view shows it at half
// size, so the shapes are kept bold enough to survive that.
namespace MakerLogo
{
    constexpr int width = 156, height = 50;

    juce::Image draw()
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);

        const auto red = juce::Colour (0xffc62828);
        const auto ink = juce::Colour (0xff2e2e2e);

        // The mark: a disc with a Z cut through it.
        const juce::Rectangle<float> disc (3.0f, 5.0f, 40.0f, 40.0f);
        const auto d = disc.reduced (10.0f, 11.0f);

        juce::Path zed;
        zed.startNewSubPath (d.getX(), d.getY());
        zed.lineTo (d.getRight(), d.getY());
        zed.lineTo (d.getX(), d.getBottom());
        zed.lineTo (d.getRight(), d.getBottom());

        juce::Path zedStroke;
        juce::PathStrokeType (4.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
            .createStrokedPath (zedStroke, zed);

        juce::Path mark;
        mark.addEllipse (disc);
        mark.addPath (zedStroke);
        mark.setUsingNonZeroWinding (false);

        g.setColour (red);
        g.fillPath (mark);

        // The name in spaced capitals, fitted to the room right of the mark.
        auto word = textPath ("ZORVANE", dejaVu ("Bold", 21.0f), 0.06f);
        const auto area = juce::Rectangle<float> (50.0f, 17.0f, 103.0f, 16.0f);
        word.applyTransform (word.getTransformToScaleToFit (area, true, juce::Justification::centredLeft));
        g.setColour (ink);
        g.fillPath (word);

        return image;
    }
} // namespace MakerLogo

//==============================================================================
// The program's icon: the Dalvi V+ seen from above, drawn from the editor's
// artwork: the light grey panel with its outline, the maker's red mark and the
// "V+" of the wordmark in its header, the recessed plate with the grid of control
// buttons, one of them in the editor's selection colour. It is a list of filled
// shapes on a 512-unit square, so the same shapes give the PNG of every size and
// the scalable SVG. Below 48 pixels a simpler panel with fewer, bigger buttons,
// snapped to whole pixels, keeps it readable.
namespace AppIcon
{
    constexpr float unit = 512.0f;
    constexpr int smallestDetailedSize = 48;
    const int pngSizes[] { 16, 22, 24, 32, 48, 64, 128, 256, 512 };

    struct Shape
    {
        juce::Path path;
        juce::FillType fill;
    };

    juce::Path roundedRectangle (juce::Rectangle<float> area, float radius)
    {
        juce::Path path;
        path.addRoundedRectangle (area, radius);
        return path;
    }

    /** The outline of a stroke along `path`, as a shape to fill. */
    juce::Path stroke (const juce::Path& path, float width)
    {
        juce::Path outline;
        juce::PathStrokeType (width).createStrokedPath (outline, path);
        return outline;
    }

    juce::FillType vertical (juce::Colour top, float topY, juce::Colour bottom, float bottomY)
    {
        return juce::ColourGradient::vertical (top, topY, bottom, bottomY);
    }

    /** The maker's mark as the logo draws it, a disc with a Z cut through it, scaled to `disc`. */
    juce::Path makerMark (juce::Rectangle<float> disc)
    {
        const auto scale = disc.getWidth() / 40.0f;
        const auto d = disc.reduced (10.0f * scale, 11.0f * scale);

        juce::Path zed;
        zed.startNewSubPath (d.getX(), d.getY());
        zed.lineTo (d.getRight(), d.getY());
        zed.lineTo (d.getX(), d.getBottom());
        zed.lineTo (d.getRight(), d.getBottom());

        juce::Path zedStroke;
        juce::PathStrokeType (4.5f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
            .createStrokedPath (zedStroke, zed);

        juce::Path mark;
        mark.addEllipse (disc);
        mark.addPath (zedStroke);
        mark.setUsingNonZeroWinding (false);
        return mark;
    }

    // The editor's control buttons (0x24202020) and its selection (0x706655a8), a
    // little stronger so that they hold their own at icon sizes.
    const auto plateColour = grey (184);
    const auto buttonColour = plateColour.overlaidWith (juce::Colour (0x40202020));
    const auto selectedColour = plateColour.overlaidWith (juce::Colour (0x906655a8));
    const auto markColour = juce::Colour (0xffc62828);
    const auto outlineColour = grey (146);

    /** The icon with every detail, for 48 pixels and more and for the SVG. */
    std::vector<Shape> detailedShapes()
    {
        std::vector<Shape> result;

        const juce::Rectangle<float> panel { 28.0f, 52.0f, 456.0f, 400.0f };
        constexpr float radius = 48.0f, outlineWidth = 6.0f;

        // A soft shadow under the panel sets it off on a light ground as well as a dark one.
        result.push_back ({ roundedRectangle (panel.translated (0.0f, 12.0f), radius), juce::Colours::black.withAlpha (0.18f) });
        result.push_back ({ roundedRectangle (panel, radius), vertical (grey (218), panel.getY(), grey (193), panel.getBottom()) });
        result.push_back ({ stroke (roundedRectangle (panel.reduced (outlineWidth * 0.5f), radius - outlineWidth * 0.5f), outlineWidth),
                            juce::FillType (outlineColour) });

        // The header: the maker's mark and the "V+" of the wordmark, over an engraved line.
        result.push_back ({ makerMark ({ 64.0f, 80.0f, 76.0f, 76.0f }), juce::FillType (markColour) });

        auto name = slanted (textPath ("V+", dejaVu ("Bold", 112.0f), -0.02f), 0.2f);
        name.applyTransform (juce::AffineTransform::translation (444.0f - name.getBounds().getRight(), 154.0f));
        result.push_back ({ name, juce::FillType (juce::Colour (0xff3c3c3c)) });

        constexpr float engraveY = 176.0f;
        result.push_back ({ roundedRectangle ({ 60.0f, engraveY, 392.0f, 4.0f }, 0.0f), juce::FillType (grey (168)) });
        result.push_back ({ roundedRectangle ({ 60.0f, engraveY + 4.0f, 392.0f, 3.0f }, 0.0f), juce::FillType (grey (228)) });

        // The recessed plate and its grid of buttons, each with a bar where its legend would be.
        const juce::Rectangle<float> plate { 60.0f, 200.0f, 392.0f, 220.0f };
        result.push_back ({ roundedRectangle (plate, 18.0f), juce::FillType (plateColour) });
        result.push_back ({ stroke (roundedRectangle (plate.reduced (1.5f), 16.5f), 3.0f),
                            vertical (grey (156), plate.getY(), grey (214), plate.getBottom()) });

        constexpr int rows = 3, columns = 4;
        constexpr float margin = 18.0f, gap = 16.0f;
        const auto width = (plate.getWidth() - 2.0f * margin - (float) (columns - 1) * gap) / (float) columns;
        const auto height = (plate.getHeight() - 2.0f * margin - (float) (rows - 1) * gap) / (float) rows;

        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                const juce::Rectangle<float> button { plate.getX() + margin + (float) column * (width + gap),
                                                      plate.getY() + margin + (float) row * (height + gap),
                                                      width, height };
                const auto selected = row == 0 && column == 1;

                result.push_back ({ roundedRectangle (button, 8.0f), juce::FillType (selected ? selectedColour : buttonColour) });
                result.push_back ({ roundedRectangle (juce::Rectangle<float> (width * 0.44f, 7.0f).withCentre (button.getCentre()), 3.5f),
                                    juce::FillType (juce::Colour (0xffd0ffff).withAlpha (0.9f)) });
            }
        }

        return result;
    }

    /** The icon for small sizes: laid out on a grid of 16 and snapped to whole
        pixels of `size`, with the mark as a plain disc and six buttons.
    */
    std::vector<Shape> smallShapes (int size)
    {
        const auto pixel = unit / (float) size;

        const auto snap = [&] (float gridValue) {
            return std::round (gridValue * (float) size / 16.0f) * pixel;
        };

        const auto box = [&] (float left, float top, float right, float bottom) {
            return juce::Rectangle<float>::leftTopRightBottom (snap (left), snap (top), snap (right), snap (bottom));
        };

        std::vector<Shape> result;

        const auto panel = box (1, 1, 15, 15);
        const auto outline = std::max (pixel, snap (1));
        const auto radius = 2.5f * unit / 16.0f;

        juce::Path ring;
        ring.addRoundedRectangle (panel, radius);
        ring.addRoundedRectangle (panel.reduced (outline), radius - outline);
        ring.setUsingNonZeroWinding (false);

        result.push_back ({ roundedRectangle (panel, radius), vertical (grey (218), panel.getY(), grey (193), panel.getBottom()) });
        result.push_back ({ ring, juce::FillType (outlineColour) });

        juce::Path mark;
        mark.addEllipse (box (3, 2.5f, 7, 6.5f));
        result.push_back ({ mark, juce::FillType (markColour) });

        result.push_back ({ roundedRectangle (box (2, 7, 14, 14), 0.0f), juce::FillType (plateColour) });

        for (int row = 0; row < 2; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                const auto left = 3.0f + 4.0f * (float) column;
                const auto top = 8.0f + 3.0f * (float) row;
                const auto selected = row == 0 && column == 1;

                result.push_back ({ roundedRectangle (box (left, top, left + 2.0f, top + 2.0f), 0.0f),
                                    juce::FillType (selected ? selectedColour : buttonColour) });
            }
        }

        return result;
    }

    juce::Image draw (int size)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) size / unit));

        for (const auto& shape : size >= smallestDetailedSize ? detailedShapes() : smallShapes (size))
        {
            g.setFillType (shape.fill);
            g.fillPath (shape.path);
        }

        return image;
    }

    //==============================================================================
    juce::String number (float value)
    {
        auto text = juce::String (value, 2);

        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

        return text == "-0" ? "0" : text;
    }

    juce::String svgPathData (const juce::Path& path)
    {
        juce::StringArray parts;

        for (juce::Path::Iterator i (path); i.next();)
        {
            switch (i.elementType)
            {
                case juce::Path::Iterator::startNewSubPath:
                    parts.add ("M" + number (i.x1) + " " + number (i.y1));
                    break;
                case juce::Path::Iterator::lineTo:
                    parts.add ("L" + number (i.x1) + " " + number (i.y1));
                    break;
                case juce::Path::Iterator::quadraticTo:
                    parts.add ("Q" + number (i.x1) + " " + number (i.y1) + " "
                               + number (i.x2) + " " + number (i.y2));
                    break;
                case juce::Path::Iterator::cubicTo:
                    parts.add ("C" + number (i.x1) + " " + number (i.y1) + " "
                               + number (i.x2) + " " + number (i.y2) + " "
                               + number (i.x3) + " " + number (i.y3));
                    break;
                case juce::Path::Iterator::closePath:
                    parts.add ("Z");
                    break;
                default:
                    break;
            }
        }

        return parts.joinIntoString ("");
    }

    juce::String svgColour (juce::Colour colour)
    {
        return "#" + colour.toDisplayString (false).toLowerCase();
    }

    /** The SVG of the detailed shapes: paths with solid or two-stop linear fills. */
    juce::String svg()
    {
        juce::String defs, body;
        int gradients = 0;

        for (const auto& shape : detailedShapes())
        {
            juce::String fill;

            if (shape.fill.isGradient())
            {
                const auto& gradient = *shape.fill.gradient;
                jassert (! gradient.isRadial && gradient.getNumColours() == 2);

                const auto id = "g" + juce::String (++gradients);
                defs << "    <linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\""
                     << " x1=\"" << number (gradient.point1.x) << "\" y1=\"" << number (gradient.point1.y) << "\""
                     << " x2=\"" << number (gradient.point2.x) << "\" y2=\"" << number (gradient.point2.y) << "\">\n";

                for (int c = 0; c < gradient.getNumColours(); ++c)
                {
                    const auto colour = gradient.getColour (c);
                    defs << "      <stop offset=\"" << number ((float) gradient.getColourPosition (c)) << "\" stop-color=\""
                         << svgColour (colour) << "\"";

                    if (! colour.isOpaque())
                        defs << " stop-opacity=\"" << number (colour.getFloatAlpha()) << "\"";

                    defs << "/>\n";
                }

                defs << "    </linearGradient>\n";
                fill = "fill=\"url(#" + id + ")\"";
            }
            else
            {
                fill = "fill=\"" + svgColour (shape.fill.colour) + "\"";

                if (! shape.fill.colour.isOpaque())
                    fill << " fill-opacity=\"" << number (shape.fill.colour.getFloatAlpha()) << "\"";
            }

            body << "  <path " << fill;

            if (! shape.path.isUsingNonZeroWinding())
                body << " fill-rule=\"evenodd\"";

            body << " d=\"" << svgPathData (shape.path) << "\"/>\n";
        }

        juce::String text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << (int) unit << "\" height=\"" << (int) unit
             << "\" viewBox=\"0 0 " << (int) unit << " " << (int) unit << "\">\n"
             << "  <defs>\n"
             << defs << "  </defs>\n"
             << body
             << "</svg>\n";
        return text;
    }
} // namespace AppIcon

} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc != 2)
    {
        std::cerr << "usage: travik_drawart <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    struct Output
    {
        juce::String fileName;
        juce::Image image;
    };

    std::vector<Output> outputs { { "bg.png", Background::draw() },
                                  { "prod.png", Wordmark::draw() },
                                  { "ZorvaneLogo.png", MakerLogo::draw() } };

    for (auto size : AppIcon::pngSizes)
        outputs.push_back ({ "icons/icon-" + juce::String (size) + ".png", AppIcon::draw (size) });

    const auto report = [] (const juce::File& target, const juce::Result& result) {
        if (result.failed())
        {
            std::cerr << result.getErrorMessage() << "\n";
            return false;
        }

        std::cout << target.getFullPathName() << "\n";
        return true;
    };

    if (! folder.getChildFile ("icons").createDirectory())
    {
        std::cerr << "cannot create " << folder.getChildFile ("icons").getFullPathName() << "\n";
        return 1;
    }

    for (const auto& output : outputs)
    {
        const auto target = folder.getChildFile (output.fileName);

        if (! report (target, writePng (output.image, target)))
            return 1;
    }

    const auto svg = folder.getChildFile ("icons/icon.svg");
    return report (svg, writeText (AppIcon::svg(), svg)) ? 0 : 1;
}
