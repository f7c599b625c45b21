// ScriptableFilter: a filter backed by a script function.
#ifndef QUILLET_SCRIPTABLEFILTER_H
#define QUILLET_SCRIPTABLEFILTER_H

#include "quillet_global_p.h"

#include <quillet/filter.h>

#include <QtCore/QPointer>
#include <QtQml/QJSValue>

class QJSEngine;

/// Calls the script function registered with Library.addFilter. Filters
/// live on in templates, which may outlive the script engine: the filter
/// then yields an invalid value.
class QUILLET_AUTOTEST_EXPORT ScriptableFilter : public Quillet::Filter
{
public:
    /// @p library and @p name (the library's file name without its suffix and the published filter name)
    /// name the filter in errors.
    ScriptableFilter(const QJSValue &filterObject, QJSEngine *engine, const QString &library = QString(),
                     const QString &name = QString());
    ~ScriptableFilter() override;

    /// The filter object's "isSafe" property when it is a boolean, else false (also on a thread other
    /// than the script engine's, where the property cannot be read).
    bool isSafe() const override;

    QVariant applyFilter(const QVariant &input, const QVariant &argument, bool autoescape) const override;

private:
    QJSValue m_filterObject;
    QPointer<QJSEngine> m_scriptEngine;
    QString m_library;
    QString m_name;
};

#endif
