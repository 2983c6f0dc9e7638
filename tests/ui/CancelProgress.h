// Cancelling a long work through its progress box, as the user does, the moment the box shows.
#pragma once

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace qv::test {

/// While alive (until Stop), watches `owner` for a visible progress box from its event loop; the
/// first time one shows, passes it to `onShown` (to see it as the user does) and then clicks its
/// Cancel button.
class TCancelWhenShown {
public:
    explicit TCancelWhenShown(QWidget& owner, std::function<void(QProgressDialog&)> onShown = {}) {
        QObject::connect(&fTimer, &QTimer::timeout, [this, &owner, onShown = std::move(onShown)] {
            auto* box = owner.findChild<QProgressDialog*>();
            if (box == nullptr || !box->isVisible() || fShown) {
                return;
            }
            fShown = true;
            if (onShown) {
                onShown(*box);
            }
            auto* cancel = box->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        fTimer.start(0);
    }
    TCancelWhenShown(const TCancelWhenShown&) = delete;
    TCancelWhenShown& operator=(const TCancelWhenShown&) = delete;

    void Stop() { fTimer.stop(); }
    [[nodiscard]] bool Shown() const { return fShown; }

private:
    QTimer fTimer;
    bool fShown = false;
};

} // namespace qv::test
