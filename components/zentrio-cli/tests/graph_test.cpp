// Command-line tests of this command are added with the command.
