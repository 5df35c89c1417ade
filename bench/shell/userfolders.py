"""Fresh per-user folders for one bench run of the program."""
import os
import tempfile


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
