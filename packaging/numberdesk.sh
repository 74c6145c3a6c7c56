#!/bin/sh
# Starts the installed program from its folder; config.ini, param.dat and image/
# are read beside it (or from the per-user copy when the folder is read-only).
exec @ND_INSTALL_DIR@/numberdesk "$@"
