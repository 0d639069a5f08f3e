#include "platform/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include <vector>

#include "platform/style.h"

namespace {

// What a guarded handler raised inside one program change; the change rethrows it.
struct ChangeFrame {
    std::exception_ptr error;
};

// The program changes under way, innermost last. A null entry is a barrier: while the
// exception box runs its own message loop, a handler that the loop dispatches (a timer, say)
// belongs to no change under way and shows its exception itself.
std::vector<ChangeFrame*>& ChangeStack() {
    static std::vector<ChangeFrame*> stack;
    return stack;
}

class StackEntry {
public:
    explicit StackEntry(ChangeFrame* frame) { ChangeStack().push_back(frame); }
    ~StackEntry() { ChangeStack().pop_back(); }
    StackEntry(const StackEntry&) = delete;
    StackEntry& operator=(const StackEntry&) = delete;
};

}  // namespace

void TApplication::Initialize() {
    if (ExeName.isEmpty()) {
        ExeName = QCoreApplication::applicationFilePath();
    }
    // Programs without the window's resources (the platform's tests) have no icon to load.
    const QString icon = QStringLiteral(":/icons/tune.svg");
    if (Icon.isNull() && QFile::exists(icon)) {
        Icon = QIcon(icon);
    }
    if (!Icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setWindowIcon(Icon);
    }
    InstallWindowLook();
}

void TApplication::Run() {
    QApplication::exec();
}

QString TApplication::BoxText(const QString& message) {
    const QByteArray bytes = ToCp1251(message);
    if (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) > '.') {
        return message + QLatin1Char('.');
    }
    return message;
}

void TApplication::ShowException(const Exception& e) {
    const QString text = BoxText(e.Message());
    if (ExceptionBoxHook) {
        const auto hook = ExceptionBoxHook;
        hook(Title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowIcon(Icon);
    const StackEntry barrier(nullptr);
    box.exec();
}

void TApplication::HandleException() {
    if (!std::current_exception()) {
        ShowException(Exception(QString()));
        return;
    }
    try {
        throw;
    } catch (const Exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception(QString()));
    }
}

TApplication* Application() {
    static TApplication application;
    return &application;
}

namespace guard {

void Run(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (...) {
        auto& stack = ChangeStack();
        if (!stack.empty() && stack.back() != nullptr) {
            // The first failure ends the change; later ones inside it are its consequences.
            if (!stack.back()->error) {
                stack.back()->error = std::current_exception();
            }
            return;
        }
        try {
            Application()->HandleException();
        } catch (...) {
            // Nothing may leave towards Qt, not even a failure of the box itself.
        }
    }
}

void ProgramChange(const std::function<void()>& change) {
    ChangeFrame frame;
    {
        const StackEntry entry(&frame);
        change();
    }
    if (frame.error) {
        std::rethrow_exception(frame.error);
    }
}

}  // namespace guard
