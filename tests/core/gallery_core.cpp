// Renders the start-up, database and network boxes, the deletion warning in
// English and German, common widgets in the velto style and the message-box
// icons to PNG files in the folder given as the one argument.

#include "GalleryLook.h"
#include "core/application/R9Application.h"

#include "core/AppLocations.h"
#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"
#include "core/Style.h"
#include "syncui/widgets/SpacePresentation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include "mainui/widgets/PushButton.h"
#include <QSlider>
#include <QTableWidget>
#include <QTimer>

namespace {

// Each picture takes the same path: main builds a widget, save() shows it, passes it to
// gallery::check and writes its grab as a PNG into this folder. main fills the folder in once,
// before the first picture, and swaps the translator between pictures, so a widget has to be built
// after the language it should show is installed. gallery::finish gives the exit code at the end.
QString g_out;

void save(QWidget *widget, const QString &name)
{
    // The widget is shown and sized first, and the pending events are run so that layout and
    // painting requests are handled before the check and the grab look at it. The name serves both
    // as the label of the check and as the file name without ".png".
    widget->show();
    widget->adjustSize();
    QApplication::processEvents();
    gallery::check(widget, name);
    widget->grab().save(g_out + "/" + name + ".png");
    widget->hide();
}

void box(QMessageBox::Icon icon, const QString &title, const QString &text, const QString &name)
{
    // The box is shown by save() and not run with exec(), so no nested event loop waits for a
    // click and the call returns by itself.
    QMessageBox message(icon, title, text);
    save(&message, name);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    g_out = QString::fromLocal8Bit(argv[1]);
    // mkpath creates missing parent folders too and succeeds when the folder exists; QPixmap::save
    // creates no folders.
    QDir().mkpath(g_out);

    ConfigurationManager config;
    config.load(QStringLiteral(":/config.json"));
    AppLocations locations(&config);
    // The language goes into the tree before install() receives that tree, and both translator and
    // style are in place before the first widget is built.
    config.setString(QStringLiteral("ui/language"), QStringLiteral("en"));
    BrandingTranslator::install(&config);
    Style::installForBrand(&app, &locations);

    box(QMessageBox::Information, QObject::tr("${APP_NAME} runs already"),
        QObject::tr("It seems that ${APP_NAME} runs already<br/>Activating ${APP_NAME} window ..."), "startup_runs_already");
    box(QMessageBox::Warning, QObject::tr("${APP_NAME} runs already"), QObject::tr("Cannot activate ${APP_NAME}"),
        "startup_cannot_activate");
    box(QMessageBox::Warning, QObject::tr("SSL required"),
        QObject::tr("Failed to start ${APP_NAME}:<br/>This system does not support OpenSSL."), "startup_ssl_required");
    // main stands outside the class, so the translation context "R9Application" is named by hand.
    // The values go in after translation, and the two-argument arg() fills both places in one
    // pass: (current:'1.0.1', expected:'1.0.2').
    box(QMessageBox::Information, QCoreApplication::translate("R9Application", "Error"),
        QCoreApplication::translate("R9Application", "Incompatible database version\n\n(current:'%1', expected:'%2')")
            .arg("1.0.1", "1.0.2"),
        "database_incompatible");
    box(QMessageBox::Information, QCoreApplication::translate("R9Application", "Error"),
        QCoreApplication::translate("R9Application", "Unable to open database (%1)").arg("unable to open database file"),
        "database_unable_to_open");
    box(QMessageBox::Critical, QCoreApplication::translate("R9Application", "Network Problem"),
        QCoreApplication::translate("R9Application", "Failed to connect to server. \n(HTTP Authentication required)"),
        "http_authentication");

    // A box takes its texts when it is created, so the translator is exchanged before each one.
    // The name with tags in it shows how the box displays markup in a safe's name.
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("de")}) {
        BrandingTranslator::removeInstalled();
        config.setString(QStringLiteral("ui/language"), language);
        BrandingTranslator::install(&config);
        QMessageBox *warning = R9Application::createTooManyFilesDeletedBox(nullptr, "<b>Team</b> safe", 57);
        save(warning, "deletion_warning_" + language);
        // The box was created with a null parent, so nothing else deletes it.
        delete warning;
    }
    // The loop ends with German installed; the remaining pictures are made in English again.
    BrandingTranslator::removeInstalled();
    config.setString(QStringLiteral("ui/language"), QStringLiteral("en"));
    BrandingTranslator::install(&config);

    QWidget form;
    form.setObjectName("form");
    // The layout makes the parentless widgets added below children of the form, nested rows
    // included, so they are deleted with it.
    auto *layout = new QFormLayout(&form);
    layout->addRow("Line edit", new QLineEdit("some text"));
    auto *readOnly = new QLineEdit("read only");
    readOnly->setReadOnly(true);
    layout->addRow("Read only", readOnly);
    auto *combo = new QComboBox;
    combo->addItems({"First", "Second"});
    layout->addRow("Combo box", combo);
    auto *checked = new QCheckBox("Checked");
    checked->setChecked(true);
    auto *partial = new QCheckBox("Partial");
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    auto *disabled = new QCheckBox("Disabled");
    disabled->setEnabled(false);
    auto *checks = new QHBoxLayout;
    checks->addWidget(new QCheckBox("Clear"));
    checks->addWidget(checked);
    checks->addWidget(partial);
    checks->addWidget(disabled);
    layout->addRow("Check boxes", checks);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    layout->addRow("Slider", slider);
    auto *table = new QTableWidget(3, 2);
    table->setHorizontalHeaderLabels({"Name", "Size"});
    for (int row = 0; row < 3; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(QString("file%1.txt").arg(row)));
        // The sizes differ by row: 3 kB, 15 kB and 27 kB.
        table->setItem(row, 1, new QTableWidgetItem(QString("%1 kB").arg(row * 12 + 3)));
    }
    table->setMinimumHeight(150);
    layout->addRow("Table", table);
    auto *buttons = new QHBoxLayout;
    auto *ok = new PushButton("OK");
    auto *cancel = new PushButton("Cancel");
    // Style sheets can select on a dynamic property; it is set before the widget is first shown
    // and polished.
    cancel->setProperty("cancelButton", true);
    auto *off = new PushButton("Disabled");
    off->setEnabled(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(off);
    layout->addRow("Buttons", buttons);
    form.resize(520, 420);
    save(&form, "velto_widgets");

    QWidget icons;
    auto *row = new QHBoxLayout(&icons);
    for (QStyle::StandardPixmap pixmap : {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                          QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion}) {
        auto *label = new QLabel;
        // The icons come from the application's current style, so this picture shows what the
        // installed style supplies for message boxes, at most 48 by 48 pixels each.
        label->setPixmap(app.style()->standardIcon(pixmap).pixmap(48, 48));
        row->addWidget(label);
    }
    save(&icons, "message_box_icons");
    return gallery::finish();
}

