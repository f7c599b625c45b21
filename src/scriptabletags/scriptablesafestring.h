// ScriptableSafeString: a SafeString as scripts see it.
#ifndef QUILLET_SCRIPTABLESAFESTRING_H
#define QUILLET_SCRIPTABLESAFESTRING_H

#include "quillet_global_p.h"

#include <quillet/safestring.h>

#include <QtCore/QObject>

/// Holds a SafeString; scripts read its text and change its safety mark.
class QUILLET_AUTOTEST_EXPORT ScriptableSafeString : public QObject
{
    Q_OBJECT
public:
    explicit ScriptableSafeString(QObject *parent = nullptr);

    void setContent(const Quillet::SafeString &content);
    Quillet::SafeString wrappedString() const;

public Q_SLOTS:
    bool isSafe() const;
    void setSafety(bool safeness);
    QString rawString();

private:
    Quillet::SafeString m_safeString;
};

#endif
