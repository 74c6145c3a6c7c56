#!/usr/bin/python3
"""An FTP server for fault tests: pyftpdlib with the service's account, whose data
connections take uploads slowly, so that a test can act while a transfer is under way.

    slow_ftp_server.py PORT FOLDER BYTES_PER_SECOND

Prints "ready" once it listens.
"""

import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port, folder, rate = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    authorizer = DummyAuthorizer()
    authorizer.add_user('admin', 'kelmo4071', folder, perm='elradfmwMT')
    dtp = ThrottledDTPHandler
    dtp.read_limit = rate
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.dtp_handler = dtp
    server = FTPServer(('127.0.0.1', port), handler)
    print('ready', flush=True)
    server.serve_forever()


if __name__ == '__main__':
    main()
