// The user table builder.
