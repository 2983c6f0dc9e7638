// The common base of every configurable image process: owner, change
// notification, batching.
#pragma once

#include "core/base/Exception.h"

#include <functional>
#include <string>
#include <string_view>

namespace qv {

/// An object that can copy the settings of another and names its own class; the
/// stand-in for the platform's persistent base class.
class TPersistent {
public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;
    virtual ~TPersistent() = default;

    /// The class name, as the assignment error and the filter list use it.
    [[nodiscard]] virtual std::string_view ClassName() const = 0;
    /// Copies the settings of `source`. The default raises the assignment error.
    virtual void Assign(const TPersistent& source);

protected:
    /// Throws EConvertError "Cannot assign a <source class> to a <this class>".
    [[noreturn]] void AssignError(const TPersistent& source) const;
};

/// A handler of change and process events; `sender` is the object that raised
/// it.
using TNotifyEvent = std::function<void(TPersistent* sender)>;

/// Base of filters and the transform. Setters call Changed when a value really
/// changes; operations that change several values bracket themselves in
/// BeginUpdate/EndUpdate so that the owner hears at most one OnChange per
/// batch.
class TImageBaseProcess : public TPersistent {
public:
    explicit TImageBaseProcess(TPersistent* AOwner = nullptr);

    [[nodiscard]] TPersistent* GetOwner() const noexcept { return fOwner; }
    [[nodiscard]] int UpdateCount() const noexcept { return fUpdateCount; }
    [[nodiscard]] const TNotifyEvent& OnChange() const noexcept { return fOnChange; }
    void SetOnChange(TNotifyEvent handler) { fOnChange = std::move(handler); }

    virtual void BeginUpdate();
    /// Ends a bracket; the step from 1 to 0 with a pending change fires OnChange
    /// once.
    virtual void EndUpdate();

    /// Accepts any TImageBaseProcess (descendants copy their own settings first);
    /// any other source raises the assignment error.
    void Assign(const TPersistent& source) override;

protected:
    /// Fires OnChange now, or marks the change as pending inside a bracket.
    virtual void Changed();

private:
    TPersistent* fOwner;
    TNotifyEvent fOnChange;
    int fUpdateCount = 0;
    bool fChanged = false;
};

/// Runs BeginUpdate now and EndUpdate when it leaves scope, also when an error
/// passes.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TImageBaseProcess& process)
        : fProcess(process) {
        fProcess.BeginUpdate();
    }
    ~TUpdateBracket() { fProcess.EndUpdate(); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TImageBaseProcess& fProcess;
};

} // namespace qv
