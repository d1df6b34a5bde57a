;;; blockcfg-mode.el --- Major mode for blockcfg scripts  -*- lexical-binding: t; -*-

;; Version: 0.1.0
;; Package-Requires: ((emacs "27.1"))
;; Keywords: languages

;;; Commentary:

;; Highlighting for blockcfg scripts, comment commands that write "// ",
;; and the entry that lets eglot start blockcfg-lsp.  A .src file is taken
;; for a script when one of its first 50 lines is a function header, when
;; it is new and empty, or when it stands in one of
;; `blockcfg-script-folders', as the Vim files decide; a file saved as a
;; script for the first time becomes one.
;;
;; Install: copy this file into a folder on `load-path' and add
;;   (require 'blockcfg-mode)
;; to your init file; M-x eglot in a script starts the language server.
;; With eglot 1.9 (Emacs 28), `eglot-code-action-quickfix' applies nothing:
;; use M-x eglot-code-actions to pick a quick fix.

;;; Code:

(require 'seq)

(defgroup blockcfg nil
  "Scripts that blockcfg translates into console .cfg files."
  :group 'languages)

;; Only the forms the translator reads: a keyword counts with its space,
;; a brace alone on its line, a comment only where a line begins with it.
(defconst blockcfg-font-lock-keywords
  '(("^ *\\(//.*\\)$" 1 font-lock-comment-face)
    ("^ *\\(function\\) \\([^(\n]*\\)" (1 font-lock-keyword-face) (2 font-lock-function-name-face))
    ("^ *\\(sp_sc_flow_if\\|sp_sc_flow_while\\) " 1 font-lock-keyword-face)
    ("^ *\\(else\\)" 1 font-lock-keyword-face)
    ("^ *\\([{}]\\)$" 1 font-lock-builtin-face)
    ("^ *\\(\t.*\\)$" 1 font-lock-warning-face)
    ("\\$[A-Za-z_][A-Za-z0-9_]*" . font-lock-variable-name-face))
  "What `blockcfg-mode' highlights.")

(defvar blockcfg-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?_ "_" table)
    (modify-syntax-entry ?\" "\"" table)
    table)
  "Syntax table of `blockcfg-mode': comments are found by font lock, since
only a line that begins with // is one.")

(defun blockcfg--comment-line-p ()
  "Whether the line at point is a comment: \"//\" after its spaces."
  (looking-at "^ *//"))

(defun blockcfg-comment-dwim (arg)
  "Comment the lines of the region, or the current line, or uncomment them
where each already is a comment; with \\[universal-argument] (ARG),
uncomment them.  A comment stands on a line of its own: the translator
reads \"// \" after a statement as part of the statement, so none is ever
added at a line's end.  The mark goes after a line's spaces and before
anything else, a tab included: a line that begins with a tab and then
\"//\" is a statement, not a comment.  Empty lines stay as they are."
  (interactive "*P")
  (let* ((region (use-region-p))
         (from (save-excursion (goto-char (if region (region-beginning) (point)))
                               (line-beginning-position)))
         (to (save-excursion (goto-char (if region (region-end) (point)))
                             (when (and region (bolp) (> (point) from)) (backward-char))
                             (copy-marker (line-end-position))))
         (uncomment (or (consp arg)
                        (save-excursion
                          (goto-char from)
                          (let ((all t))
                            (while (and all (<= (point) to))
                              (unless (or (looking-at "^ *$") (blockcfg--comment-line-p)) (setq all nil))
                              (if (eobp) (goto-char (1+ to)) (forward-line 1)))
                            all)))))
    (save-excursion
      (goto-char from)
      (while (<= (point) to)
        (cond ((looking-at "^ *$"))
              (uncomment (when (looking-at "^ *\\(// ?\\)") (replace-match "" t t nil 1)))
              (t (skip-chars-forward " ") (insert "// ")))
        (if (eobp) (goto-char (1+ to)) (forward-line 1))))
    (set-marker to nil)))

(defvar blockcfg-mode-map
  (let ((map (make-sparse-keymap)))
    (define-key map [remap comment-dwim] #'blockcfg-comment-dwim)
    map)
  "Keymap of `blockcfg-mode': \\[comment-dwim] comments whole lines.")

;;;###autoload
(define-derived-mode blockcfg-mode prog-mode "blockcfg"
  "Major mode for blockcfg scripts."
  (setq-local comment-start "// ")
  ;; Found after a line's indentation, as the comment commands look for it.
  (setq-local comment-start-skip "//+ *")
  (setq-local comment-end "")
  (setq-local comment-use-syntax nil)
  (setq-local comment-style 'indent)
  (setq-local indent-tabs-mode nil)
  (setq-local font-lock-defaults '(blockcfg-font-lock-keywords t)))

(defcustom blockcfg-script-folders nil
  "Folders whose .src files are all blockcfg scripts, whatever they hold
(a new empty file, or one that begins with the mistake the checker finds).
Each is a folder name; the files below it count too."
  :type '(repeat directory))

(defun blockcfg--script-p ()
  "Whether the buffer is a blockcfg script: a .src file in one of
`blockcfg-script-folders', a new empty .src file, or a .src file with a
function header among its first 50 lines."
  (and buffer-file-name
       (string-match-p "\\.src\\'" buffer-file-name)
       (or (seq-some (lambda (folder) (file-in-directory-p buffer-file-name folder)) blockcfg-script-folders)
           (and (= (point-min) (point-max)) (not (file-exists-p buffer-file-name)))
           (save-excursion
             (goto-char (point-min))
             (re-search-forward "^ *function " (save-excursion (forward-line 50) (point)) t)))))

(defun blockcfg--detect-after-save ()
  "A .src file written as a script for the first time becomes one."
  (when (and (not (derived-mode-p 'blockcfg-mode)) (blockcfg--script-p))
    (blockcfg-mode)))

;;;###autoload
(add-to-list 'magic-mode-alist '(blockcfg--script-p . blockcfg-mode))
;;;###autoload
(add-hook 'after-save-hook #'blockcfg--detect-after-save)

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs '(blockcfg-mode "blockcfg-lsp")))

(provide 'blockcfg-mode)
;;; blockcfg-mode.el ends here
