#pragma once

// How the galleries show a window: in the client's own look (a brand's whole
// style sheet, fonts, message-box icons and texts), and, with GALLERY_CHECK
// set in the environment, checked for text that does not fit its widget, so
// that every state a gallery renders is also a test of its layout.

#include "core/BrandingTranslator.h"
#include "core/ConfigurationManager.h"
#include "core/OrbelinStyle.h"
#include "core/ProxyStyle.h"
#include "core/VeltoStyle.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace gallery {

enum class Look { Plain, Velto };

inline QString lookName(Look look)
{
    return look == Look::Velto ? QStringLiteral("velto") : QStringLiteral("plain");
}

inline bool germanInterface()
{
    return QLocale::system().uiLanguages().value(0).startsWith(QLatin1String("de"));
}

// The velto brand's own texts over the interface language's, while its look is on.
inline std::unique_ptr<QTranslator> &brandTexts()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The client's look of a brand: "plain" is the common sheet in the orbelin
// colours, "velto" the velto brand's whole sheet with its icons and texts.
inline void applyLook(Look look)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (brandTexts()) {
        QCoreApplication::removeTranslator(brandTexts().get());
        brandTexts().reset();
    }
    if (look == Look::Velto) {
        VeltoStyle().apply(app);
        app->setStyle(new ProxyStyle);
        static ConfigurationManager config;
        if (config.getString(QStringLiteral("brand/appName")).isEmpty())
            config.load(QStringLiteral(":/config.json"));
        const QString language = germanInterface() ? QStringLiteral("de") : QStringLiteral("en");
        auto *inner = new QTranslator;
        if (inner->load(QStringLiteral("velto_") + language, QStringLiteral(":/trl"))) {
            brandTexts().reset(new BrandingTranslator(&config, language, inner));
            QCoreApplication::installTranslator(brandTexts().get());
        } else {
            delete inner;
        }
    } else {
        OrbelinStyle().apply(app);
        app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
}

inline bool checking()
{
    return qEnvironmentVariableIsSet("GALLERY_CHECK");
}

inline QStringList &findings()
{
    static QStringList list;
    return list;
}

inline QString widgetPath(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        parts.prepend(QStringLiteral("%1#%2").arg(QLatin1String(w->metaObject()->className()), w->objectName()));
        if (w->isWindow())
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// The first ancestor that hides part of a widget, up to the window or to the
// viewport of a scroll area (whose content is meant to scroll); null when
// the widget is whole.
inline const QWidget *cuttingAncestor(const QWidget *widget)
{
    for (const QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p)
            break;
        if (!QRect(widget->mapFrom(p, QPoint(0, 0)), p->size()).contains(widget->rect()))
            return p;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

inline QString plainText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Text cut by its own widget, by an ancestor, or elided; a scroll bar on an
// empty table; a view that has to be scrolled sideways.
inline QStringList cutTexts(QWidget *root)
{
    QStringList found;
    const auto note = [&found](const QWidget *w, const QString &text, const QString &what) {
        found << QStringLiteral("%1 \"%2\": %3").arg(widgetPath(w), plainText(text).simplified().left(60), what);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : qAsConst(widgets)) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0)
            continue;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->text();
            if (text.isEmpty())
                continue;
            if (plainText(text).contains(QChar(0x2026)))
                note(label, text, QStringLiteral("elided"));
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    note(label, text, QStringLiteral("needs %1 px height, has %2").arg(needed).arg(label->height()));
            } else if (label->minimumSizeHint().width() > label->width()) {
                note(label, text,
                     QStringLiteral("needs %1 px width, has %2").arg(label->minimumSizeHint().width()).arg(label->width()));
            }
            if (const QWidget *p = cuttingAncestor(label))
                note(label, text, QStringLiteral("cut by %1#%2").arg(QLatin1String(p->metaObject()->className()), p->objectName()));
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            const QString text = button->text();
            if (text.isEmpty() || !(qobject_cast<QPushButton *>(w) || qobject_cast<QCheckBox *>(w)
                                    || qobject_cast<QRadioButton *>(w)))
                continue;
            if (button->sizeHint().width() > button->width())
                note(button, text,
                     QStringLiteral("needs %1 px width, has %2").arg(button->sizeHint().width()).arg(button->width()));
            if (const QWidget *p = cuttingAncestor(button))
                note(button, text, QStringLiteral("cut by %1#%2").arg(QLatin1String(p->metaObject()->className()), p->objectName()));
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // A field's name in its placeholder is read whole, or not at all.
            if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
                QStyleOptionFrame option;
                option.initFrom(edit);
                option.rect = edit->rect();
                option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
                const QMargins margins = edit->textMargins();
                const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width()
                    - margins.left() - margins.right() - 4;
                const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
                if (needed > room)
                    note(edit, edit->placeholderText(), QStringLiteral("placeholder needs %1 px, has %2").arg(needed).arg(room));
            }
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            const bool empty = !view->model() || view->model()->rowCount(view->rootIndex()) == 0;
            if (empty && (view->horizontalScrollBar()->isVisibleTo(root) || view->verticalScrollBar()->isVisibleTo(root)))
                note(view, QString(), QStringLiteral("scroll bar on an empty view"));
            // Also when the view's own bar is off and another bar follows it.
            else if (empty && view->horizontalScrollBar()->maximum() > 0)
                note(view, QString(), QStringLiteral("an empty view scrolls sideways"));
        }
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            if (area->horizontalScrollBar()->isVisibleTo(root) && area->horizontalScrollBar()->maximum() > 0
                && area->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
                note(area, QString(), QStringLiteral("scrolls sideways"));
        }
    }
    return found;
}

// Records what the shown state cuts, under the picture's name.
inline void check(QWidget *shown, const QString &name)
{
    if (!checking())
        return;
    for (const QString &finding : cutTexts(shown))
        findings() << QStringLiteral("%1: %2").arg(name, finding);
}

// The gallery's exit code: 1 when a checked state cut any text.
inline int finish()
{
    for (const QString &finding : qAsConst(findings()))
        std::fprintf(stderr, "cut: %s\n", qUtf8Printable(finding));
    return findings().isEmpty() ? 0 : 1;
}

} // namespace gallery
