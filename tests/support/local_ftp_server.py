#!/usr/bin/python3
"""The FTP server of the tests: pyftpdlib with the service's account on loopback.

    local_ftp_server.py PORT ROOT [--login FOLDER] [--gbk]

--login FOLDER  the session starts in FOLDER (relative to ROOT) instead of the root,
                as on a server whose login folder is not the root of what it serves
--gbk           names travel in GBK on the control and data connections (commands,
                replies and listings), as on the service's server; on disk they stay
                in the file system's encoding

Logs every session to stderr ("FTP session opened"), which the tests count.
"""

import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import AsyncChat
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


class GbkFS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for line in super().format_list(basedir, listing, ignore_err):
            yield line.decode('utf8').encode('gbk', 'replace')


class GbkHandler(FTPHandler):
    abstracted_fs = GbkFS

    def decode(self, data):
        return data.decode('gbk', self.unicode_errors)

    def push(self, s):
        AsyncChat.push(self, s.encode('gbk', 'replace'))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('port', type=int)
    parser.add_argument('root')
    parser.add_argument('--login', default='')
    parser.add_argument('--gbk', action='store_true')
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user('admin', 'kelmo4071', args.root, perm='elradfmwMT')
    base = GbkHandler if args.gbk else FTPHandler
    login = '/' + args.login.strip('/') if args.login else ''

    class Handler(base):
        def on_login(self, username):
            if login:
                self.fs.cwd = login

    Handler.authorizer = authorizer
    config_logging(level=logging.INFO)
    server = FTPServer(('127.0.0.1', args.port), Handler)
    server.serve_forever()


if __name__ == '__main__':
    main()
