#include "panesowner.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "messagepage.h"

namespace panes {

PanesOwner::PanesOwner(AppState &app, MainWindow &window) : m_app(app), m_window(window)
{
    if (TextPage *text = window.panes().text) {
        m_messages = std::make_unique<MessagePage>(app, text, &window);
        // The page owns the controls; the actions end with this owner.
        m_messages->setParent(nullptr);
    }
}

PanesOwner::~PanesOwner() = default;

} // namespace panes
