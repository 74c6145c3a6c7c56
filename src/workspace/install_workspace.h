#pragma once

class TFrmMain;
class WorkspacePage;

// Builds the number workspace into `frame`: the page in Panel2 with its dialogs, shown
// when the frame switches pages; the first list shown hides the web memo over it.
// Every part is a child of the main window.
WorkspacePage *InstallWorkspace(TFrmMain &frame);
