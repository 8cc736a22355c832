/*
 * Supplies the lumbrin brand's style data as plain strings: a table of named values and the style
 * sheet parts that follow those of the base class.
 */
#include "core/LumbrinStyle.h"

// The parent goes on to the base class, so a style created with a parent is deleted along with it.
LumbrinStyle::LumbrinStyle(QObject *parent)
    : Style(parent)
{
}

QStringList LumbrinStyle::fontNames() const
{
    // An empty list: this brand names no fonts.
    return {};
}

QMap<QString, QString> LumbrinStyle::colorVariables() const
{
    // Values are strings of different kinds: hex colours, the colour name "black" and a length,
    // "2px", so a reader can't parse each one as a colour. "#BE4963" is red 190, green 73, blue
    // 99; it is repeated as a literal in nine entries, which have to be edited together to change
    // the main colour. A pressed button swaps the two colours of the normal one: white on
    // "#BE4963" becomes "#BE4963" on white. QMap holds one value per key, sorted by key, so the
    // order written here is not kept and a repeated key would replace the earlier entry.
    return {
        {QStringLiteral("BG_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("CONTENT_BG_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("LIGHTER_BG_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("LIGHT_BG_COLOR"), QStringLiteral("#777777")},
        {QStringLiteral("STATUS_BAR_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("MAIN_TAB_COLOR"), QStringLiteral("black")},
        {QStringLiteral("MAIN_TAB_BG_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("MAIN_TAB_SELECTED_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("MAIN_TAB_SELECTED_BG_COLOR"), QStringLiteral("#BE99A3")},
        {QStringLiteral("LIGHT_CONTROL_COLOR"), QStringLiteral("#BE99A3")},
        {QStringLiteral("LIGHT_HOVER_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("COMBO_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("DARK_HOVER_COLOR"), QStringLiteral("#BE99A3")},
        {QStringLiteral("DARK_CONTROL_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("DARK_ACTIVE_CONTROL_COLOR"), QStringLiteral("#BE99A3")},
        {QStringLiteral("SUCCESS_COLOR"), QStringLiteral("#9BCC60")},
        {QStringLiteral("ERROR_COLOR"), QStringLiteral("#F1A899")},
        {QStringLiteral("STATUS_UNKNOWN_COLOR"), QStringLiteral("#F37F32")},
        {QStringLiteral("ERROR_BG_COLOR"), QStringLiteral("#C8767B")},
        {QStringLiteral("TOOLTIP_BG_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("COLORFUL_CONTROL_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("SLIDER_START_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("SLIDER_END_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("SLIDER_GROOVE_COLOR"), QStringLiteral("#B9B9B9")},
        {QStringLiteral("SLIDER_HANDLE_BG_COLOR"), QStringLiteral("#DDDDDD")},
        {QStringLiteral("SLIDER_HANDLE_COLOR"), QStringLiteral("#777777")},
        {QStringLiteral("SLIDER_HANDLE_HOVER_BG_COLOR"), QStringLiteral("#DDDDDD")},
        {QStringLiteral("SLIDER_HANDLE_HOVER_COLOR"), QStringLiteral("#444444")},
        {QStringLiteral("LIGHT_TEXT_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("MEDIUM_TEXT_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("MAIN_TEXT_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("CONTROL_TEXT_COLOR"), QStringLiteral("#6F6F6F")},
        {QStringLiteral("COMBO_TEXT_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("BUTTON_BGCOLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("BUTTON_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("BUTTON_HOVER_BGCOLOR"), QStringLiteral("#BE99A3")},
        {QStringLiteral("BUTTON_HOVER_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("BUTTON_PRESSED_BGCOLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("BUTTON_PRESSED_COLOR"), QStringLiteral("#BE4963")},
        {QStringLiteral("BUTTON_DISABLED_BGCOLOR"), QStringLiteral("#6F6F6F")},
        {QStringLiteral("BUTTON_DISABLED_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("BUTTON_BORDER_RADIUS"), QStringLiteral("2px")},
    };
}

QStringList LumbrinStyle::styleSheetParts() const
{
    // The qualified call fetches the base list; without "Style::" the method would call itself
    // endlessly. The brand parts are appended after it, and their place can matter because in Qt
    // style sheets the later of two equally specific rules wins.
    return Style::styleSheetParts()
           << QStringLiteral("lumbrin/loginview")
           << QStringLiteral("lumbrin/paddings")
           << QStringLiteral("lumbrin/wizardview");
}
