// Fails as soon as it runs: a template that gets past the policy shows this error instead of the policy's.
throw new Error("tripwire ran");
