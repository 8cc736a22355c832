/*
 * Supplies what Style::compose() and Style::apply() need for this brand: the values of the style
 * sheet variables, one font and the additional part files. The three lists are fixed and the
 * object keeps nothing of its own, so a temporary is enough to apply the style.
 */
#include "core/VeltoStyle.h"

VeltoStyle::VeltoStyle(QObject *parent)
    : Style(parent)
{
}

QStringList VeltoStyle::fontNames() const
{
    // A file name without folder and ending, not a font family: Style::apply() loads
    // :/res/fonts/velto_univers_430_regular.ttf.
    return {QStringLiteral("velto_univers_430_regular")};
}

// Maps variable names to the text that compose() has put in their place, so a value need not be a
// colour: BUTTON_BORDER_RADIUS is 4px. The shared parts listed in Style are expanded with this
// table too, so a name they use has to stay here even if no velto part needs it.
QMap<QString, QString> VeltoStyle::colorVariables() const
{
    // The entries up to WHITE form the palette; the rest give values to roles. Roles repeat the
    // hex text instead of referring to the palette, so changing BLUE_LIGHT from #0098DB would
    // leave MAIN_TAB_SELECTED_COLOR, TOOLTIP_BG_COLOR and BUTTON_HOVER_BGCOLOR at the old blue.
    // The success, error and unknown-status colours have no palette entry. Names must stay unique,
    // since a QMap built from this list keeps one value per key.
    return {
        {QStringLiteral("GRAY_DARK"), QStringLiteral("#666666")},
        {QStringLiteral("GRAY_DARK_LIGHT"), QStringLiteral("#888888")},
        {QStringLiteral("GRAY_DARK_LIGHTER"), QStringLiteral("#999999")},
        {QStringLiteral("GRAY"), QStringLiteral("#C3C3C3")},
        {QStringLiteral("GRAY_LIGHT_DARK"), QStringLiteral("#ECEAE7")},
        {QStringLiteral("GRAY_LIGHT"), QStringLiteral("#F4F3F2")},
        {QStringLiteral("BLUE_DARKER"), QStringLiteral("#002244")},
        {QStringLiteral("BLUE_DARK"), QStringLiteral("#133C7F")},
        {QStringLiteral("BLUE"), QStringLiteral("#2282C1")},
        {QStringLiteral("BLUE_LIGHT"), QStringLiteral("#0098DB")},
        {QStringLiteral("WHITE"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("BG_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("CONTENT_BG_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("LIGHTER_BG_COLOR"), QStringLiteral("#ECEAE7")},
        {QStringLiteral("LIGHT_BG_COLOR"), QStringLiteral("#C3C3C3")},
        {QStringLiteral("STATUS_BAR_COLOR"), QStringLiteral("#999999")},
        {QStringLiteral("MAIN_TAB_COLOR"), QStringLiteral("#666666")},
        {QStringLiteral("MAIN_TAB_BG_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("MAIN_TAB_SELECTED_COLOR"), QStringLiteral("#0098DB")},
        {QStringLiteral("MAIN_TAB_SELECTED_BG_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("LIGHT_CONTROL_COLOR"), QStringLiteral("#0098DB")},
        {QStringLiteral("LIGHT_HOVER_COLOR"), QStringLiteral("#ECEAE7")},
        {QStringLiteral("COMBO_COLOR"), QStringLiteral("#ECEAE7")},
        {QStringLiteral("SUCCESS_COLOR"), QStringLiteral("#5DA564")},
        {QStringLiteral("ERROR_COLOR"), QStringLiteral("#D05542")},
        {QStringLiteral("STATUS_UNKNOWN_COLOR"), QStringLiteral("#D89544")},
        {QStringLiteral("ERROR_BG_COLOR"), QStringLiteral("#EAA18E")},
        {QStringLiteral("TOOLTIP_BG_COLOR"), QStringLiteral("#0098DB")},
        {QStringLiteral("COLORFUL_CONTROL_COLOR"), QStringLiteral("#0098DB")},
        {QStringLiteral("SLIDER_START_COLOR"), QStringLiteral("#2282C1")},
        {QStringLiteral("SLIDER_END_COLOR"), QStringLiteral("#2282C1")},
        {QStringLiteral("SLIDER_GROOVE_COLOR"), QStringLiteral("#C3C3C3")},
        {QStringLiteral("SLIDER_HANDLE_BG_COLOR"), QStringLiteral("#2282C1")},
        {QStringLiteral("SLIDER_HANDLE_COLOR"), QStringLiteral("#C3C3C3")},
        {QStringLiteral("SLIDER_HANDLE_HOVER_BG_COLOR"), QStringLiteral("#0098DB")},
        {QStringLiteral("SLIDER_HANDLE_HOVER_COLOR"), QStringLiteral("#ECEAE7")},
        {QStringLiteral("LIGHT_TEXT_COLOR"), QStringLiteral("#ECEAE7")},
        {QStringLiteral("MEDIUM_TEXT_COLOR"), QStringLiteral("#999999")},
        {QStringLiteral("MAIN_TEXT_COLOR"), QStringLiteral("#002244")},
        {QStringLiteral("CONTROL_TEXT_COLOR"), QStringLiteral("#002244")},
        {QStringLiteral("COMBO_TEXT_COLOR"), QStringLiteral("#666666")},
        {QStringLiteral("BUTTON_BGCOLOR"), QStringLiteral("#2282C1")},
        {QStringLiteral("BUTTON_COLOR"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("BUTTON_HOVER_BGCOLOR"), QStringLiteral("#0098DB")},
        {QStringLiteral("BUTTON_HOVER_COLOR"), QStringLiteral("#ECEAE7")},
        {QStringLiteral("BUTTON_PRESSED_BGCOLOR"), QStringLiteral("#2282C1")},
        {QStringLiteral("BUTTON_PRESSED_COLOR"), QStringLiteral("#002244")},
        {QStringLiteral("BUTTON_DISABLED_BGCOLOR"), QStringLiteral("#C3C3C3")},
        {QStringLiteral("BUTTON_DISABLED_COLOR"), QStringLiteral("#999999")},
        {QStringLiteral("BUTTON_BORDER_RADIUS"), QStringLiteral("4px")},
    };
}

// Calls the base version by its qualified name; an unqualified call would recurse without end. The
// seven velto parts follow the nine shared ones, and since compose() keeps the order, their rules
// override shared rules of equal specificity.
QStringList VeltoStyle::styleSheetParts() const
{
    // velto/dialogs is read from :/res/style/velto/dialogs.qss; the folder in the name keeps it
    // apart from the shared dialogs part.
    return Style::styleSheetParts()
           << QStringLiteral("velto/common")
           << QStringLiteral("velto/buttons")
           << QStringLiteral("velto/tableview")
           << QStringLiteral("velto/loginview")
           << QStringLiteral("velto/mainwindow")
           << QStringLiteral("velto/dialogs")
           << QStringLiteral("velto/paddings");
}
