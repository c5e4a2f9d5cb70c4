"""Locust users that are real game clients.

Each simulated player runs one `client run` process on the bot scene (content/bot), which logs in, authenticates
and sends the game's requests as the real client does, and writes one JSON line per network event and mark
(`--events-out -`, docs/events.md). The user reads those lines as they come and reports them to Locust as
request events:

  request type "game"  a reply, named "<module> <message>", with its latency and size; an error reply is a failure
  request type "mark"  a mark of the bot's flow ("version", "login", "authenticated", "done"); "failed" is a
                       failure whose message is the bot's reason; the time is the time since the bot started
  request type "net"   a connection error, a failure with the error's text
  request type "bot"   "start on worker N" once per bot (which worker ran it), and "exit" when the process
                       ends with another code than 0, a failure

When Locust stops the user, the process gets SIGTERM (the client ends its frame loop and quits) and, if it has
not ended within LOADTEST_STOP_SECONDS, SIGKILL. Nothing outlives the user.

Settings come from the environment, so that the master and every worker read the same ones:
  LOADTEST_CLIENT         the client program (default build/release/src/client)
  LOADTEST_SCENE          the bot scene (default content/bot/bot.scene.json)
  LOADTEST_ACCOUNT_PORT   the account service's port on 127.0.0.1 (required)
  LOADTEST_KEY_FILE       the account client's private key file (required)
  LOADTEST_THINK_MS       the pause between a reply and the next request (default 1000)
  LOADTEST_REQUESTS       requests per bot before it quits and a new one starts (default 0: until stopped)
  LOADTEST_STOP_SECONDS   how long a stopped bot may take to quit (default 5)
"""

import itertools
import json
import os
import shutil
import signal
import tempfile

import gevent
import locust.runners
from gevent import subprocess
from locust import User, task

# Debian's locust package carries an empty version, which the master takes for a worker older than 2.0 and
# refuses. Master and workers load this file before they meet, so one non-empty version here lets them.
if not locust.runners.__version__:
    locust.runners.__version__ = "debian"

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_bots = itertools.count(1)


def _setting(name, default=None):
    value = os.environ.get(name, default)
    if value is None:
        raise RuntimeError(f"{name} is not set (see loadtest/locustfile.py)")
    return value


class BotUser(User):
    """One player: one bot process at a time, its events reported as they arrive."""

    def on_start(self):
        self.process = None
        self.data_dir = tempfile.mkdtemp(prefix="vellandor-bot-")
        runner = self.environment.runner
        self.worker = getattr(runner, "worker_index", 0)

    def on_stop(self):
        self._stop_process()
        shutil.rmtree(self.data_dir, ignore_errors=True)

    @task
    def play(self):
        bot = next(_bots)
        device = f"bot-{os.getpid()}-{self.worker}-{bot}"
        command = [
            os.path.join(ROOT, _setting("LOADTEST_CLIENT", "build/release/src/client")),
            "run",
            "--scene", os.path.join(ROOT, _setting("LOADTEST_SCENE", "content/bot/bot.scene.json")),
            "--data-dir", self.data_dir,
            "--log-level", "error",
            "--events-out", "-",
            "--set", "accountPort=" + _setting("LOADTEST_ACCOUNT_PORT"),
            "--set", "rsaPrivateKeyFile=" + _setting("LOADTEST_KEY_FILE"),
            "--set", "botDevice=" + device,
            "--set", "botThinkMs=" + _setting("LOADTEST_THINK_MS", "1000"),
            "--set", "botRequests=" + _setting("LOADTEST_REQUESTS", "0"),
        ]
        self._fire("bot", f"start on worker {self.worker}", 0, 0)
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        stdin=subprocess.DEVNULL, cwd=ROOT)
        started = None
        reason = None
        try:
            for raw in self.process.stdout:
                try:
                    event = json.loads(raw)
                except ValueError:
                    continue
                started = event["t"] if started is None else started
                reason = self._report(event, started) or reason
            code = self.process.wait()
        finally:
            self._stop_process()
        if code != 0:
            self._fire("bot", "exit", 0, 0, f"exit code {code}" + (f": {reason}" if reason else ""))
            # A bot refused at once would otherwise be restarted in a tight loop.
            gevent.sleep(1)

    def _report(self, event, started):
        """Reports one event line; returns the bot's reason when it failed."""
        kind = event.get("event")
        if kind == "reply":
            code = event.get("code", 0)
            self._fire("game", f"{event['module']} {event['message']}", event["latency_ms"], event["bytes"],
                       None if code == 0 else f"error code {code}")
        elif kind == "mark":
            elapsed = (event["t"] - started) * 1000.0
            fields = event.get("fields", {})
            failure = fields.get("reason", "failed") if event["name"] == "failed" else None
            self._fire("mark", event["name"], elapsed, 0, failure)
            return failure
        elif kind == "error":
            self._fire("net", "error", 0, 0, event.get("text", "connection error"))
        return None

    def _fire(self, request_type, name, response_time, length, failure=None):
        self.environment.events.request.fire(
            request_type=request_type, name=name, response_time=response_time, response_length=length,
            exception=None if failure is None else Exception(failure), context={})

    def _stop_process(self):
        process, self.process = self.process, None
        if process is None or process.poll() is not None:
            return
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=float(_setting("LOADTEST_STOP_SECONDS", "5")))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
