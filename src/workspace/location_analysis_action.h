#pragma once

class WorkspacePage;

// "归属地分析" (the click of LabMagicArea): groups the number list by province and city into
// the page's location group table, refreshes the view and shows the location result
// dialog modally; returns when it closes.
void RunLocationAnalysis(WorkspacePage &page);

// "导出归属地明细..." (the list's context menu): asks for a file name and writes the
// per-number location table of the list there (".csv" is added when the name ends in
// neither ".csv" nor ".xlsx"; an ".xlsx" name gets a spreadsheet), with the carrier table the page uses; the status line and a message say how
// many lines were written.
void RunLocationDetailExport(WorkspacePage &page);
