#pragma once
// The PostScript document of a page range: header and prolog, then one page body per complete
// page, every line ending in CR LF.
#include "output/ExportTypes.h"

namespace korva {

// 0 written (also when no page of the range was complete); 1 the range is empty; 2 the file
// cannot be created ("PostScript file open error!"); 3 writing or closing it failed
// ("PostScript file write error!", the old file stays); 4 the user declined to overwrite. Where
// the file says why, the message goes on with "Cannot write the file "PATH": why.".
// The title line holds options.title.
// What the writer says of a file it cannot open: "PostScript file open error!", then the file and
// why, where the file says why.
QString PostScriptOpenFailure(const QString& path, const QString& why);
int SavePostScript(const std::vector<ROrvanePage*>& pages, const TOutputName& name, const TPageRange& range,
    const TExportOptions& options, TExportUser& user);

} // namespace korva
