// Umbrella header: includes every public header of the Quillet library.
#ifndef QUILLET_QUILLET_H
#define QUILLET_QUILLET_H

#include <quillet/quillet_export.h>

#include <quillet/abstractlocalizer.h>
#include <quillet/cachingloaderdecorator.h>
#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/errorposition.h>
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/filterexpression.h>
#include <quillet/metatype.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/qtlocalizer.h>
#include <quillet/rendercontext.h>
#include <quillet/renderlimits.h>
#include <quillet/renderresult.h>
#include <quillet/safestring.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/template.h>
#include <quillet/templatecheck.h>
#include <quillet/templateloader.h>
#include <quillet/templatepolicy.h>
#include <quillet/token.h>
#include <quillet/undefinedlookup.h>
#include <quillet/util.h>
#include <quillet/variable.h>

#endif
