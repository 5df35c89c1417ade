"""Per-user folders for the bench runs of the program."""
import os
import shutil
import tempfile

USERFOLDERS = ("home", "data", "config", "run")


def freshuserfolders(prefix):
    """Makes a temporary root with its own home, data, configuration, cache and runtime folders; returns the
    root and a copy of the environment that points the program at them."""
    root = tempfile.mkdtemp(prefix=prefix)
    env = dict(os.environ)
    for var, name in {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config",
                      "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "run"}.items():
        env[var] = os.path.join(root, name)
    os.makedirs(env["XDG_CACHE_HOME"], mode=0o700)
    return root, env


def prepareuserfolders(root, env, first, freshfolders=False):
    """The folders of one start. A first start ever begins with every per-user folder empty, the cache folder
    too. A warm start is the user's next start after the first: each begins on the folders as that first start
    left them (its preferences and the rest; the cache as the runs before left it), the same for every warm
    run (a run's key press would otherwise move the next one's view). With freshfolders the home, data,
    configuration and runtime folders are empty all the same (the cache kept), the way these benches measured
    a warm start before. Call keepuserfolders after the first start."""
    if first:
        shutil.rmtree(env["XDG_CACHE_HOME"], ignore_errors=True)
        os.makedirs(env["XDG_CACHE_HOME"], mode=0o700)
    kept = os.path.join(root, "kept")
    for name in USERFOLDERS:
        path = os.path.join(root, name)
        shutil.rmtree(path, ignore_errors=True)
        if not first and not freshfolders and os.path.isdir(os.path.join(kept, name)):
            shutil.copytree(os.path.join(kept, name), path, symlinks=True)
        else:
            os.makedirs(path, mode=0o700)


def keepuserfolders(root):
    """Keeps the per-user folders as a first start left them, for the warm starts after it: all but the runtime
    folder's sockets and locks, and the start-up logs (each start writes its own anew, and a bench that finds the
    last one's before this start has written over it would read that start's times)."""
    kept = os.path.join(root, "kept")
    shutil.rmtree(kept, ignore_errors=True)
    for name in USERFOLDERS:
        path = os.path.join(root, name)
        if os.path.isdir(path):
            shutil.copytree(path, os.path.join(kept, name), symlinks=True,
                            ignore=shutil.ignore_patterns("*.sock", "*.lock", "start*.log"))
