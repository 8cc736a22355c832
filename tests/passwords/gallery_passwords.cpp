// Renders the password safe's page and dialogs in their main states.

#include "GalleryLanguage.h"
#include "GalleryLook.h"
#include "GalleryPageSizes.h"
#include "passwords/CreateViewEditPasswordDialog.h"
#include "passwords/LockedOverlay.h"
#include "passwords/PasswordController.h"
#include "passwords/PasswordStrengthIndicator.h"
#include "passwords/PasswordsView.h"
#include "passwords/SuggestPasswordDialog.h"

#include "FakeSession.h"
#include "RecordingPasswordRI.h"
#include "TestEnvironment.h"
#include "TestSettingsStore.h"

#include "core/SettingsStorage.h"

#include <QSettings>
#include "mainui/widgets/PushButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Set once in main() from the first argument. save() reads it, so it must be filled before the
// first picture is taken.
QString outDir;
// Changes with each pass of the look loop. It keeps the pictures of the two looks apart, since
// both passes use the same base names.
QString suffix;

// Checks the widget before grabbing it, both under the same name. With a look named "x",
// "list_loaded" becomes list_loaded_x.png in outDir. A name used twice within one look would
// overwrite the earlier picture.
void save(QWidget *widget, const QString &name)
{
    gallery::check(widget, name + suffix);
    widget->grab().save(outDir + QLatin1Char('/') + name + suffix + QStringLiteral(".png"));
}

// Builds the list through fromJson(), so the keys here must match the ones that function reads.
// Some fields are empty on purpose: Bank has no user name, Forum no comment, Wi-Fi neither user
// name nor address.
EmptyPasswordsTO sampleList()
{
    const QList<QStringList> rows{{"1", "Mail", "anna@example.org", "https://mail.example.org", "work account"},
                                  {"2", "Bank", "", "https://bank.example", "PIN in the drawer"},
                                  {"3", "Forum", "b0b", "forum.example", ""},
                                  {"4", "Shop", "carl", "https://shop.example", "order history"},
                                  {"5", "Wi-Fi at home", "", "", "router in the hall"}};
    QJsonArray entries;
    for (const QStringList &r : rows)
        entries.append(QJsonObject{{"id", r[0]}, {"title", r[1]}, {"username", r[2]}, {"url", r[3]}, {"comment", r[4]}});
    EmptyPasswordsTO list;
    list.fromJson(QJsonObject{{"passwordsMax", 100}, {"passwords", entries}});
    return list;
}

} // namespace

int main(int argc, char *argv[])
{
    // Constructed before the application object and therefore destroyed after it.
    TestEnvironment environment;
    QApplication app(argc, argv);
    installGalleryLanguage();
    if (argc < 2)
        return 1;
    outDir = QString::fromLocal8Bit(argv[1]);
    TestSettingsStore store;

    FakeSession session;
    // 32 bytes, the length of an AES-256 key.
    session.key = QByteArray(32, 'g');
    RecordingPasswordRI remote;
    // The controller gets plain pointers to the session and the remote, so both are declared
    // before it and outlive it.
    PasswordController controller(&session, &remote);
    QSettings storageSettings;
    SettingsStorage storage{&storageSettings};

    for (const gallery::Look look : {gallery::Look::Plain, gallery::Look::Velto}) {
        gallery::applyLook(look);
        suffix = QLatin1Char('_') + gallery::lookName(look);
        {
            // Each page or dialog lives in its own block and is gone before the next one is built.
            // The controller, the remote and the settings are shared by all blocks.
            PasswordsView page(&controller, &storage, nullptr, nullptr);
            gallery::place(&page, gallery::pageSize("PasswordsView", look));
            // Plays the server's reply by calling the callback the remote holds. The page must
            // have asked for its list by now, which is why this follows its creation and placing.
            remote.listCallback(Result<EmptyPasswordsTO>(sampleList()));
            save(&page, QStringLiteral("list_loaded"));
            // A chosen entry: the table has the focus, its header turns bold.
            auto *table = page.findChild<QTableView *>(QStringLiteral("passwordsTableView"));
            table->setFocus();
            table->selectRow(0);
            save(&page, QStringLiteral("list_selected"));
            page.findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(QStringLiteral("ex*le"));
            save(&page, QStringLiteral("list_filtered"));
            // The field is picked by position, so a new order of the combo box entries would
            // change what this picture shows.
            page.findChild<QComboBox *>(QStringLiteral("searchFieldsComboBox"))->setCurrentIndex(4);
            page.findChild<QLineEdit *>(QStringLiteral("searchEdit"))->setText(QStringLiteral("hunter2"));
            save(&page, QStringLiteral("list_password_mode"));
            // Called by name through the meta-object, so renaming the method breaks this at run
            // time, not at compile time. The page lives in this thread, so the call has finished
            // before the picture is taken.
            QMetaObject::invokeMethod(&page, "lockImmediate");
            save(&page, QStringLiteral("list_locked"));
            // The lock belongs to the shared controller, not to the page. Left on, it would carry
            // over into the pictures that follow.
            controller.setLocked(false);
        }

        {
            PasswordsView page(&controller, &storage, nullptr, nullptr);
            gallery::place(&page, gallery::pageSize("PasswordsView", look));
            EmptyPasswordsTO none;
            none.fromJson(QJsonObject{{"passwordsMax", 100}, {"passwords", QJsonArray()}});
            remote.listCallback(Result<EmptyPasswordsTO>(none));
            save(&page, QStringLiteral("list_empty"));
        }
        {
            // 60 wide letters plus "tail" make 64 characters, meant to be too long for the field.
            PasswordViewModel model(QStringLiteral("Mail"), QString(60, QLatin1Char('W')) + QStringLiteral("tail"),
                                    QStringLiteral("https://mail.example.org"), QStringLiteral("anna@example.org"),
                                    QStringLiteral("work account"), PasswordViewModel::View);
            CreateViewEditPasswordDialog view(&controller, &model, nullptr, nullptr);
            view.show();
            gallery::settle(&view);
            view.findChild<QCheckBox *>(QStringLiteral("showPwdCheckBox"))->setChecked(true);
            save(&view, QStringLiteral("entry_view_truncated"));
        }
        {
            PasswordViewModel model(QStringLiteral("Mail"), QStringLiteral("Tr0ub4dor"), QStringLiteral("https://mail.example.org"),
                                    QStringLiteral("anna@example.org"), QStringLiteral("work account"), PasswordViewModel::Edit);
            CreateViewEditPasswordDialog edit(&controller, &model, nullptr, nullptr);
            save(&edit, QStringLiteral("entry_edit"));
        }
        {
            PasswordViewModel model(QStringLiteral("New entry"), QStringLiteral("hunter2"), QString(), QString(), QString(),
                                    PasswordViewModel::Create);
            CreateViewEditPasswordDialog create(&controller, &model, nullptr, nullptr);
            create.show();
            // The click has to come first: it makes the dialog send its save request, and that
            // leaves the callback which the next line answers with a timeout.
            create.findChild<PushButton *>(QStringLiteral("saveButton"))->click();
            remote.saveCallback(Result<EmptyPasswordTO>(EC_TIMEOUT, QStringLiteral("no answer")));
            save(&create, QStringLiteral("entry_create_error"));
        }
        {
            SuggestPasswordDialog suggest(nullptr, nullptr);
            save(&suggest, QStringLiteral("suggest_memorizable"));
            // The first picture shows the type the dialog starts with; this switches to the second
            // entry of the list.
            suggest.findChild<QComboBox *>(QStringLiteral("typeComboBox"))->setCurrentIndex(1);
            save(&suggest, QStringLiteral("suggest_random"));
        }
        {
            // Five passwords from empty to 15 characters, one indicator each, stacked in one
            // picture. The indicators are children of the local widget and are deleted with it.
            QWidget scores;
            auto *layout = new QVBoxLayout(&scores);
            for (const QString &password : {QString(), QStringLiteral("hunter2"), QStringLiteral("Hamster12"),
                                            QStringLiteral("Tr0ub4dor"), QStringLiteral("q7#Vm2!kZp9@Lr4")})
                layout->addWidget(new PasswordStrengthIndicator(&scores, password));
            scores.resize(380, 160);
            save(&scores, QStringLiteral("strength_scores"));
        }
    }
    return gallery::finish();
}
