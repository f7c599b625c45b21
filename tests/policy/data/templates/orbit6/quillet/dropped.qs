// A script someone put among the templates: reached through the loader, never through a plug-in path.
throw new Error("dropped script ran");
