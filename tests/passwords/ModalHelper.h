#pragma once

// Acts on the next modal window of a type (a message box, a dialog) once it
// is shown; tests use it to answer boxes that run their own event loop.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

template<typename T>
void whenModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("whenModal"));
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        }
    });
    timer->start();
}

// Drops waits that found no window, so they cannot act in a later test.
inline void cancelPendingModals()
{
    qDeleteAll(qApp->findChildren<QTimer *>(QStringLiteral("whenModal"), Qt::FindDirectChildrenOnly));
}

// Answers the next message box with a button; keeps its title and text.
struct BoxAnswer
{
    QString title;
    QString text;
    bool seen = false;
};

inline void answerBox(BoxAnswer *answer, QMessageBox::StandardButton button)
{
    whenModal<QMessageBox>([answer, button](QMessageBox *box) {
        if (answer) {
            answer->title = box->windowTitle();
            answer->text = box->text();
            answer->seen = true;
        }
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    });
}
