// Renders the login page, the velto second-factor page and every page of the
// first-run wizard in their main states: gallery_login <output folder>.

#include "GalleryLanguage.h"
#include "GalleryLook.h"
#include "GalleryPageSizes.h"
#include "LoginTestApp.h"
#include "MemoryKeychain.h"
#include "SubstitutingTranslator.h"

#include "connection/login/LoginController.h"
#include "connection/login/LoginRI.h"
#include "connection/R9Session.h"
#include "core/CredentialStore.h"
#include "core/DirUtil.h"
#include "core/ServerList.h"
#include "database/FileSafeDao.h"
#include "database/ILoggedInUser.h"
#include "database/ISyncSettingKeyStore.h"
#include "database/R9Database.h"
#include "database/SyncSettingsDao.h"
#include "database/UserDao.h"
#include "mainui/CapsLockProbe.h"
#include "mainui/LoginView.h"
#include "mainui/VeltoTwoFactorView.h"
#include "mainui/WizardView.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTranslator>

namespace {

// Draws a black and white pattern of 21 by 21 cells, each 4 pixels wide, which fills the 84 pixel
// image, and returns it as Base64 of a PNG. Three 7 by 7 corners are solid; elsewhere the
// remainder decides: cell (10, 0) gives 70 % 5 = 0 and is black, cell (8, 0) gives 56 % 5 = 1 and
// stays white.
QString photoTan()
{
    QImage image(84, 84, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if (((x * 7 + y * 13) % 5 == 0) || (x < 7 && y < 7) || (x > 13 && y < 7) || (x < 7 && y > 13))
                painter.fillRect(x * 4, y * 4, 4, 4, Qt::black);
    // The painter has to release the image before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// Keeps nothing: a saved key is dropped, and a load gives an empty array for any id.
struct Keys : ISyncSettingKeyStore
{
    QByteArray loadSyncSettingKey(int) override { return QByteArray(); }
    void saveSyncSettingKey(int, const QByteArray &) override {}
};

// The account the wizard's DAOs work for. Name and server must equal those given to
// loadOrCreateUser in wizardPages, and id stays 0 until that call has supplied the real one.
struct GalleryUser : ILoggedInUser
{
    qint64 userId() const override { return id; }
    QString accountName() const override { return QStringLiteral("alice"); }
    QString serverId() const override { return QStringLiteral("LocalDev"); }
    qint64 id = 0;
};

class Gallery
{
public:
    explicit Gallery(const QString &folder)
        : folder(folder)
    {
    }

    // Checks the widget first, then draws it through grab(), which renders the widget and its
    // children itself, so other windows on the screen do not get into the picture. The folder must
    // exist already; main creates it.
    void save(QWidget *widget, const QString &name)
    {
        gallery::check(widget, name);
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QString folder;
};

// Searches all levels below parent. The name must match the object name set in the view, because a
// miss or another widget type gives null and the callers use the result at once.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Saves one picture per state of the login page for a brand, named like login_velto_empty.png. The
// brand goes into the shared locations and the look is applied before any view is built. States
// are reached by filling fields, calling slots or emitting the controller's signals directly, so
// no login has to run.
void loginStates(Gallery &gallery, LoginController *controller, CredentialStore *store, const QString &brand)
{
    const bool velto = brand == QLatin1String("velto");
    testLocations()->brand = brand;
    gallery::applyLook(velto ? gallery::Look::Velto : gallery::Look::Plain);
    // Each state gets a view of its own that is destroyed when the lambda returns, so neither
    // typed text nor a shown error carries over into the next picture. The view is already visible
    // when prepare changes it.
    auto render = [&](const QString &state, const std::function<void(LoginView *)> &prepare) {
        LoginView view(testLocations(), controller, store, R9Application::instance()->serverList());
        gallery::place(&view, gallery::pageSize("LoginView", velto ? gallery::Look::Velto : gallery::Look::Plain));
        view.show();
        prepare(&view);
        gallery.save(&view, QStringLiteral("login_%1_%2").arg(brand, state));
    };
    render(QStringLiteral("empty"), [](LoginView *) {});
    render(QStringLiteral("filled"), [](LoginView *v) {
        child<QLineEdit>(v, "usernameInput")->setText(QStringLiteral("alice"));
        child<QLineEdit>(v, "passwordInput")->setText(QStringLiteral("secret"));
    });
    render(QStringLiteral("capslock"), [](LoginView *v) {
        // The override is in place just for the one update call below; the empty function set
        // afterwards keeps it from deciding the state of later views.
        CapsLockProbe::setOverride([]() { return true; });
        // Calling by name reaches the slot whatever its access, but a renamed slot still compiles
        // and fails only at run time, leaving the picture without the state.
        QMetaObject::invokeMethod(v, "updateCapsLockState");
        CapsLockProbe::setOverride({});
        child<QLineEdit>(v, "usernameInput")->setText(QStringLiteral("alice"));
    });
    render(QStringLiteral("progress"), [controller](LoginView *v) {
        child<QLineEdit>(v, "usernameInput")->setText(QStringLiteral("alice"));
        emit controller->progress(ILoginRI::CALCULATING_KEYS);
    });
    render(QStringLiteral("error"), [controller](LoginView *v) {
        child<QLineEdit>(v, "usernameInput")->setText(QStringLiteral("alice"));
        emit controller->loginFailed(ErrorCode(4), QString());
    });
    render(QStringLiteral("extended_options_codes"), [](LoginView *v) {
        child<QLineEdit>(v, "usernameInput")->setText(QStringLiteral("Ålice"));
        // The euro sign lies outside Latin-1 and the letter Å outside ASCII, so both fields hold
        // characters beyond plain ASCII.
        child<QLineEdit>(v, "passwordInput")->setText(QStringLiteral("s€cret"));
        // Every option but the clear password, in any interface language.
        for (QAction *action : v->findChildren<QAction *>())
            if (action->text() != LoginView::tr("Show Password")) {
                // On a checkable action trigger() flips the state, so an option that starts
                // switched on would end up off.
                action->trigger();
            }
    });
    // Only the other brand gets the SMS code state; it returns here, and everything below is for
    // velto's second-factor page.
    if (!velto) {
        render(QStringLiteral("sms_frame"), [controller](LoginView *v) {
            child<QLineEdit>(v, "usernameInput")->setText(QStringLiteral("alice"));
            child<QLineEdit>(v, "passwordInput")->setText(QStringLiteral("secret"));
            emit controller->tanRequired(false);
            emit controller->smsCodeReferenceChanged(QStringLiteral("REF-4711"));
            child<QLineEdit>(v, "smsCodeInput")->setText(QStringLiteral("A4B2"));
        });
        return;
    }
    using Methods = TwoFactorMethodMap;
    const Methods all{{TwoFactorMethod::PHOTOTAN, TwoFactorMethodState::ACTIVE},
                      {TwoFactorMethod::MTAN, TwoFactorMethodState::ACTIVE},
                      {TwoFactorMethod::ITAN, TwoFactorMethodState::ACTIVE}};
    // Wraps render for the second-factor page: it fills in the login, hands the page its number
    // and methods, brings it to the front and prepares the form, and only then runs the state's
    // own step. The prefix makes names such as login_velto_2fa_wrong_tan.png.
    auto veltoPage = [&](const QString &state, const Methods &methods, const std::function<void(VeltoTwoFactorView *)> &then) {
        render(QStringLiteral("2fa_") + state, [&](LoginView *v) {
            child<QLineEdit>(v, "usernameInput")->setText(QStringLiteral("alice"));
            child<QLineEdit>(v, "passwordInput")->setText(QStringLiteral("secret"));
            auto *page = v->findChild<VeltoTwoFactorView *>();
            // The page alone, without the controller answering its requests.
            QObject::disconnect(page, &VeltoTwoFactorView::requestTanMethod, nullptr, nullptr);
            page->setSmsNumber(QStringLiteral("+00 0000 111111"));
            page->setTwoFactorMethods(methods);
            // The stack is switched by hand, as no signal of the controller leads to the page
            // here.
            child<QStackedWidget>(v, "stackedWidget")->setCurrentIndex(1);
            page->prepareTanForm(false);
            then(page);
        });
    };
    veltoPage(QStringLiteral("phototan_waiting"), all, [](VeltoTwoFactorView *) {});
    veltoPage(QStringLiteral("phototan_challenge"), all, [](VeltoTwoFactorView *p) {
        p->setPhotoTan(photoTan());
        QTest::keyClicks(child<QLineEdit>(p, "tanInputLine"), QStringLiteral("1122334"));
    });
    // Four Base64 characters carry only three bytes, fewer than the eight of a PNG signature, so
    // no picture can come of them.
    veltoPage(QStringLiteral("phototan_undecodable"), all, [](VeltoTwoFactorView *p) { p->setPhotoTan(QStringLiteral("AAAA")); });
    veltoPage(QStringLiteral("mobiletan_request"), {{TwoFactorMethod::MTAN, TwoFactorMethodState::ACTIVE}}, [](VeltoTwoFactorView *) {});
    // The request slot runs first and the reference follows, the order in which a user would see
    // them.
    veltoPage(QStringLiteral("mobiletan_sent"), {{TwoFactorMethod::MTAN, TwoFactorMethodState::ACTIVE}}, [](VeltoTwoFactorView *p) {
        QMetaObject::invokeMethod(p, "requestTanChallenge");
        p->setSmsReference(QStringLiteral("REF"));
    });
    veltoPage(QStringLiteral("mobiletan_locked"), {{TwoFactorMethod::MTAN, TwoFactorMethodState::PERMANENTLY_LOCKED}}, [](VeltoTwoFactorView *) {});
    veltoPage(QStringLiteral("itan_challenge"), {{TwoFactorMethod::ITAN, TwoFactorMethodState::ACTIVE}}, [](VeltoTwoFactorView *p) {
        p->setITan(QStringLiteral("No. 042"));
    });
    veltoPage(QStringLiteral("wrong_tan"), {{TwoFactorMethod::ITAN, TwoFactorMethodState::ACTIVE}}, [](VeltoTwoFactorView *p) {
        // This is the second preparation of the form: veltoPage has already called it with false,
        // and the new challenge is set after it.
        p->prepareTanForm(true);
        p->setITan(QStringLiteral("No. 043"));
    });
}

// The wizard's pictures of the tabs: a tab's own name lies wholly on its
// dark tab, in every language's picture.
void checkTabPictures()
{
    // The pictures are only examined when checking is on; nothing is rendered here.
    if (!gallery::checking())
        return;
    for (const QString &name : {QStringLiteral("activity"), QStringLiteral("settings")}) {
        for (const QString &suffix : {QString(), QStringLiteral("_de")}) {
            const QString path = QStringLiteral(":/res/wizard/wiz_page3_tab_%1%2.png").arg(name, suffix);
            const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
            // The top right pixel is tried first. It counts as the tab's colour if its blue
            // exceeds its red by more than 60: red 30 with blue 100 passes, red 50 with blue 100
            // does not. Zero means not found, which no real pixel can equal, since pixels of an
            // RGB32 image read as opaque.
            const QRgb tab = picture.pixel(picture.width() - 1, 0);
            // The tab's colour, wherever it stands along the picture's top.
            int tabColour = qBlue(tab) > qRed(tab) + 60 ? tab : 0;
            // Otherwise the first pixel from the left in the top row that passes the same test
            // gives the colour.
            for (int x = 0; x < picture.width() && !tabColour; ++x)
                if (qBlue(picture.pixel(x, 0)) > qRed(picture.pixel(x, 0)) + 60)
                    tabColour = int(picture.pixel(x, 0));
            // Goes through the columns and looks in rows 4 to 29 for a nearly white pixel, taken
            // as part of a letter. The top pixel of that column must then have exactly the tab's
            // colour; if not, the letter stands beyond the tab. One finding per picture is enough,
            // hence the break.
            for (int x = 0; x < picture.width(); ++x) {
                bool letter = false;
                for (int y = 4; y < 30 && !letter; ++y) {
                    const QRgb p = picture.pixel(x, y);
                    letter = qGray(p) > 245;
                }
                if (letter && picture.pixel(x, 0) != QRgb(tabColour)) {
                    gallery::findings() << QStringLiteral("%1: the tab's name runs out of its tab at x = %2").arg(path).arg(x);
                    break;
                }
            }
        }
    }
}

// Saves the wizard's pages in both looks. The safes are inserted once, ahead of the loop, and
// serve every wizard built in it.
void wizardPages(Gallery &gallery, R9Database *database, DirUtil *dirUtil)
{
    // Declared before the DAOs that are given its address, so it outlives them, and its id is set
    // before they are built.
    GalleryUser user;
    user.id = UserDao(database).loadOrCreateUser(QStringLiteral("alice"), QStringLiteral("LocalDev")).id();
    FileSafeDao safes(database, testLocations(), nullptr, &user);
    SyncSettingsDao settings(std::make_shared<Keys>(), database, &user);
    for (const char *name : {"Private", "Team Documents", "Mail-in"}) {
        FilesafeTO_v2 safe;
        safe.safeId = QLatin1String(name);
        safe.safeName = QLatin1String(name);
        safe.safeType = QStringLiteral("TEAMSAFE");
        safes.insert(safe);
    }
    for (const gallery::Look look : {gallery::Look::Plain, gallery::Look::Velto}) {
        gallery::applyLook(look);
        const QString suffix = QLatin1Char('_') + gallery::lookName(look);
        WizardView wizard(dirUtil, &safes, testLocations(), &settings);
        // The pages run in this order, not by number. File names follow the page's index in the
        // stack: at position 1 the index is 5, which gives wizard_page6.
        wizard.setPages({0, 5, 6, 7, 1, 2, 3, 4});
        gallery::place(&wizard, gallery::pageSize("WizardView", look));
        wizard.show();
        for (int position = 0; position < 8; ++position) {
            const int id = child<QStackedWidget>(&wizard, "wizViewStack")->currentIndex();
            gallery.save(&wizard, QStringLiteral("wizard_page%1").arg(id + 1) + suffix);
            // Also called after the eighth picture, when no further one is taken.
            QMetaObject::invokeMethod(&wizard, "next");
        }
        // A second wizard with just three pages and no page counter; only its first page is saved.
        WizardView intro(dirUtil, &safes, testLocations(), &settings);
        intro.setPages({5, 6, 7});
        intro.setPageCounterVisible(false);
        gallery::place(&intro, gallery::pageSize("WizardView", look));
        intro.show();
        gallery.save(&intro, QStringLiteral("wizard_encryption_only_first") + suffix);
    }
}

} // namespace

// Builds the objects from the bottom up, since each is handed pointers to earlier ones, and
// renders login states, then wizard pages, then checks the tab pictures. Without a folder it
// returns 2 before the database is opened.
int main(int argc, char *argv[])
{
    TestEnvironment environment;
    // A QSettings made without arguments is keyed on these two names, so they are set before the
    // application exists.
    QCoreApplication::setOrganizationName(QStringLiteral("CalvenorGallery"));
    QCoreApplication::setApplicationName(QStringLiteral("gallery_login"));
    R9Application app(nullptr, testLocations(), argc, argv);
    if (argc < 2) {
        qCritical("usage: gallery_login <output folder>");
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    Gallery gallery(QString::fromLocal8Bit(argv[1]));
    SubstitutingTranslator substitution;
    // Qt asks the translator installed last first, so the order of this call and the next one
    // matters.
    QCoreApplication::installTranslator(&substitution);
    installGalleryLanguage();

    // Set before the session's instance() is first used below.
    R9Session::s_appLocations = testLocations();
    R9Database database;
    database.init(testLocations());
    UserDao users(&database);
    auto keychain = std::make_shared<MemoryKeychain>(testLocations());
    CredentialStore store(testLocations(), keychain);
    LoginRI loginRI(&store, &users, testLocations(), R9Session::instance(), database.getDbInfo());
    LoginController controller(app.serverList(), nullptr, &loginRI);
    DirUtil dirUtil(testLocations(), nullptr);

    loginStates(gallery, &controller, &store, QStringLiteral("velto"));
    // The brand set here stays in the shared locations, so the wizard pages are rendered with it
    // in both looks.
    loginStates(gallery, &controller, &store, QStringLiteral("orbelin"));
    wizardPages(gallery, &database, &dirUtil);
    checkTabPictures();
    // Comes last because checkTabPictures adds to the findings, and the result becomes the exit
    // code.
    return gallery::finish();
}
