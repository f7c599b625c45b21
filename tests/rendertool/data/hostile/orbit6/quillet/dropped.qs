// Put among the templates by their author: must never run.
throw new Error("dropped script ran");
